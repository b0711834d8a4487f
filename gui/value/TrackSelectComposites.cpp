// The track select composites, their fields and the time-interval presets.
#include "gui/value/TrackSelectComposites.h"

#include <cmath>

#include "base/MemberListener.h"
#include "common/convert/CombinedConvertors.h"
#include "common/convert/EnumConvertors.h"
#include "common/convert/NumberConvertors.h"
#include "common/convert/TimeConvertors.h"
#include "common/mirror/LocalEnum.h"
#include "common/object/ArrayEnum.h"
#include "drawing/ValueAxisLabelLayout.h"
#include "gui/control/IEdit.h"
#include "gui/view/ComboView.h"
#include "gui/view/EditViews.h"

namespace {

// The slider's vector: (minimum, maximum, value, step).
enum : unsigned { position = 2 };

// Both composites: a border pane without spacing; on its left a flow pane (gap 6, 24 pixels
// above) for the text control; in its centre the slider with its value text above the marker.
struct Panes {
  ref_ptr<BorderPane> border;
  ref_ptr<FlowPane> flow;
};

// Either pane may come back null. Without a border nothing else is tried; without a flow pane the
// border is returned alone. Both constructors therefore test the two before they build anything on
// them.
Panes makePanes(IBase* parent) {
  Panes made;
  made.border = createBorderPane(parent, 0, 0);
  if (!made.border)
    return made;
  made.flow = createFlowPane(made.border, 6);
  if (made.flow) {
    // The flow pane becomes the left part here, while the centre stays free until the constructor
    // has made its slider.
    made.border->setLeft(made.flow);
    made.flow->setMargins(0, 24, 0, 0);
  }
  return made;
}

// The slider's position of a value: truncated, never negative.
uint32_t positionOf(double v) {
  // Written as a negation so that NaN, for which each comparison is false, also ends as 0 along
  // with zero and the negatives.
  if (!(v > 0))
    return 0;
  // Converting a double beyond the range of uint32_t is undefined, so the top is clamped before
  // the cast. Inside the range the fraction is dropped: 41.7 gives 41.
  return v >= 4294967295.0 ? 0xFFFFFFFFu : uint32_t(v);
}

}  // namespace

// ---- TrackSelectWithEdit ----------------------------------------------------------------------

TrackSelectWithEdit::TrackSelectWithEdit(IBase* parent, Session* session, string const& name,
                                         uint32_t minimum, uint32_t maximum)
    : session_(session), value_{double(minimum), double(maximum), double(minimum), 1.0} {
  Panes panes = makePanes(parent);
  border_ = panes.border;
  flow_ = panes.flow;
  // An early return leaves the edit view and the slider unset, which is why setValue and getValue
  // test them before use.
  if (!border_ || !flow_)
    return;
  window_ = border_->getWindow();
  // Named as its field: unnamed, its error read "Error in  - ..." and named no row.
  editView_ = createIntegerView(name, &editValue_, 10, minimum, maximum);
  IBase* edit = editView_->createWidget(flow_, nullptr);
  if (edit) {
    flow_->add(windowOf(edit));
    // The listener sits on the edit control inside the widget, not on the view, so onEditChanged
    // hears each text change and has to ask the view itself whether the text is valid.
    if (auto* control = static_cast<IEdit*>(edit->getInterface(IEdit::id)))
      editSubscription_ =
          subscribe(control->changeEvent(), makeListener(this, &TrackSelectWithEdit::onEditChanged));
  }
  ref_ptr<ValueAxisLabelLayout> layout = new ValueAxisLabelLayout("", false, false, false);
  slider_ = new TrackSelect(border_, layout, session, true);
  sliderSubscription_ =
      subscribe(slider_->changeEvent(), makeListener(this, &TrackSelectWithEdit::onTrackChanged));
  border_->setCenter(slider_->getWindow());
}

// Loads both halves from one number. value_ and editValue_ are set before the slider is called
// because the slider may bring the value inside its scale and fire. While enabled, onTrackChanged
// then takes the corrected number: 500 on a scale of 0 to 100 ends as 100 in value_ and
// editValue_, and the edit box is loaded from that. loading_ is raised only after the slider call,
// since onTrackChanged lowers it on its way out.
void TrackSelectWithEdit::setValue(void const* value) {
  uint32_t v = *static_cast<uint32_t const*>(value);
  value_[position] = double(v);
  editValue_ = v;
  if (slider_)
    slider_->setValue(&value_);
  // The edit box tells every new text, also the one loaded here, which is no change of the user.
  loading_ = true;
  if (editView_)
    editView_->load();
  loading_ = false;
}

// The edit view is the source of the result, not the slider: its text is stored into editValue_
// first. Without a view the last number set is returned.
void TrackSelectWithEdit::getValue(void* value) {
  if (editView_)
    editView_->store();
  *static_cast<uint32_t*>(value) = editValue_;
}

// Valid text moves the slider; invalid text leaves value_ and the slider where they were. The
// change is fired in both cases, so listeners also hear of text that has become invalid.
void TrackSelectWithEdit::onEditChanged(IEvent*) {
  if (!enabled_ || loading_)
    return;
  if (editView_->isValid()) {
    editView_->store();
    // value_ is brought up to date before the slider, so that if the slider fires with this same
    // vector, onTrackChanged finds no difference and the change is not reported twice.
    value_[position] = double(editValue_);
    slider_->setValue(&value_);
  }
  fireChange();
}

void TrackSelectWithEdit::onTrackChanged(IEvent*) {
  if (!enabled_)
    return;
  vector<double> now;
  slider_->getValue(&now);
  // The whole vector is compared, scale and step included. Equality means the slider only repeats
  // what this control gave it, and this stops the two halves from answering each other.
  if (now == value_)
    return;
  value_ = now;
  editValue_ = positionOf(value_[position]);
  // Loading the edit box makes it report a new text; the flag has onEditChanged ignore that,
  // leaving the single fireChange below.
  loading_ = true;
  editView_->load();
  loading_ = false;
  fireChange();
}

// ---- TrackSelectWithCombo ---------------------------------------------------------------------

TrackSelectWithCombo::TrackSelectWithCombo(IBase* parent, Session* session, string const& name,
                                           AxisLabelLayout* layout, vector<uint32_t> const& presets,
                                           IConvertor* convertor, IEnum* suggestions)
    : session_(session), presets_(presets) {
  Panes panes = makePanes(parent);
  border_ = panes.border;
  flow_ = panes.flow;
  // The scale runs over preset indexes, not values, and has one position more than there are
  // presets. With three presets, 0 to 2 select them and 3 means that the value matches none.
  value_ = vector<double>{0, double(presets_.size()), 0, 1.0};
  if (!border_ || !flow_)
    return;
  window_ = border_->getWindow();
  // Named as its field: unnamed, its error read "Error in  - ..." and named no row.
  ComboView* combo = createComboView(name, &comboValue_, convertor, suggestions);
  comboView_ = combo;
  if (IBase* widget = comboView_->createWidget(flow_, nullptr))
    flow_->add(windowOf(widget));
  comboSubscription_ =
      subscribe(combo->changeEvent(), makeListener(this, &TrackSelectWithCombo::onComboChanged));
  slider_ = new TrackSelect(border_, layout, session, true);
  sliderSubscription_ =
      subscribe(slider_->changeEvent(), makeListener(this, &TrackSelectWithCombo::onTrackChanged));
  border_->setCenter(slider_->getWindow());
}

// The combo is loaded with the value itself, whether or not it is a preset; the slider then only
// follows. updating_ keeps the load from coming back through onComboChanged as a change of the
// user.
void TrackSelectWithCombo::setValue(void const* value) {
  comboValue_ = *static_cast<uint32_t const*>(value);
  updating_ = true;
  if (comboView_)
    comboView_->load();
  updating_ = false;
  selectPreset(comboValue_);
}

// Reads the combo and never the slider, so a value between two presets survives although the
// slider can't show it.
void TrackSelectWithCombo::getValue(void* value) {
  if (comboView_)
    comboView_->store();
  *static_cast<uint32_t*>(value) = comboValue_;
}

bool TrackSelectWithCombo::isValid() {
  return !comboView_ || comboView_->isValid();
}

// describeError fills both strings, but only the text is passed on. Without a combo view it is
// empty, in line with isValid, which then reports true.
string TrackSelectWithCombo::errorText() {
  string title, text;
  if (comboView_)
    comboView_->describeError(title, text, false);
  return text;
}

// Finds the slider position of a value by linear search; of equal presets the first wins. With
// presets 0, 5, 10 the value 5 gives position 1, while 7 runs off the end and gives 3, the extra
// position.
void TrackSelectWithCombo::selectPreset(uint32_t v) {
  unsigned at = 0;
  while (at < presets_.size() && presets_[at] != v)
    ++at;
  // The write to value_[position] needs the element to exist, and value_ may have been replaced by
  // the slider's vector since the constructor filled it.
  while (value_.size() < 4)
    value_.push_back(0.0);
  value_[position] = double(at);
  if (slider_)
    slider_->setValue(&value_);
}

void TrackSelectWithCombo::onComboChanged(IEvent*) {
  if (!enabled_ || updating_)
    return;
  if (comboView_->isValid()) {
    comboView_->store();
    selectPreset(comboValue_);
  } else {
    // Unless a preset holds this very number, the search fails and the slider goes to the extra
    // position. comboValue_ is not touched.
    selectPreset(0xFFFFFFFF);
  }
  fireChange();
}

void TrackSelectWithCombo::onTrackChanged(IEvent*) {
  if (!enabled_)
    return;
  vector<double> now;
  slider_->getValue(&now);
  if (now == value_)
    return;
  // Taken over before the range check below, so that value_ matches the slider even at the extra
  // position, where the method ends without firing a change.
  value_ = now;
  uint32_t p = positionOf(value_[position]);
  // Past the last preset the combo keeps its text.
  if (p >= presets_.size())
    return;
  comboValue_ = presets_[p];
  updating_ = true;
  comboView_->load();
  updating_ = false;
  fireChange();
}

// ---- presets and fields -----------------------------------------------------------------------

vector<uint32_t> makePresets(vector<uint32_t> const& list) {
  // An empty list asks for the built-in presets; any other is used as given.
  if (!list.empty())
    return list;
  return {0,  1,  2,  3,   4,   5,   6,    7,    8,    9,    10,   12,   14,   16,   18,
          20, 25, 50, 100, 250, 500, 1000, 2000, 3000, 4000, 5000, 6000, 8000, 10000};
}

TrackSelectEditField::TrackSelectEditField(string const& name, uint32_t* variable, Session* session,
                                           uint32_t minimum, uint32_t maximum)
    : Field(name, variable), session_(session), minimum_(minimum), maximum_(maximum) {}

ValueControl* TrackSelectEditField::createControl(IBase* parent) {
  return new TrackSelectWithEdit(parent, session_, getName(), minimum_, maximum_);
}

TrackSelectComboField::TrackSelectComboField(string const& name, uint32_t* variable, Session* session,
                                             vector<uint32_t> const& presets, vector<string> const& names,
                                             IConvertor* convertor, uint32_t minimum, uint32_t maximum,
                                             bool hasDefault)
    : Field(name, variable),
      session_(session),
      presets_(presets),
      names_(names),
      convertor_(convertor),
      minimum_(minimum),
      maximum_(maximum),
      hasDefault_(hasDefault) {}

// Builds three things in step: axis labels, slider positions and combo suggestions. An entry's
// index in positions is its coordinate on the axis and its slider position. With a default and a
// range of 5 to 30 over presets 0, 1, 2, 5, 10, 15, 30, "default" is at 0, 5 at 1, 10 at 2, 15 at
// 3, 30 at 4, and the blank label at 5.
ValueControl* TrackSelectComboField::createControl(IBase* parent) {
  ref_ptr<LocalEnum<BaseObject>> suggestions = new LocalEnum<BaseObject>;
  suggestions_ = suggestions.get();
  ref_ptr<ExplicitAxisLabelLayout> layout = new ExplicitAxisLabelLayout;
  vector<uint32_t> positions;
  // The convertor of this control: with a default, one that also reads and writes "default".
  ref_ptr<IConvertor> convertor = convertor_;
  if (hasDefault_) {
    layout->setLabel(0, "default");
    // The default takes position 0 and is stored as the value 0, whatever minimum_ is, since it
    // does not pass through the range check below.
    positions.push_back(0);
    (void)suggestions->add(new BaseObject(BaseObject::noId, "default"));
    convertor = newEitherConvertor(&wholeValue, convertor_, &wholeValue,
                                   newSelectionConvertor(getSingleEntryEnum("default", 0)));
  }
  for (unsigned i = 0; i < presets_.size(); ++i) {
    uint32_t v = presets_[i];
    // Skipped presets leave no gap, because the label's place comes from positions.size() and not
    // from i.
    if (v < minimum_ || v > maximum_)
      continue;
    string text = convertor_->toString(&v);
    // names_ is indexed by i, in step with the unfiltered presets_, and may be shorter or empty;
    // the convertor's text then serves as label. The suggestion always uses the convertor's text,
    // even where the axis shows a name.
    layout->setLabel(double(positions.size()), i < names_.size() ? names_[i] : text);
    positions.push_back(v);
    (void)suggestions->add(new BaseObject(BaseObject::noId, text));
  }
  // Extends the axis to the extra position that TrackSelectWithCombo adds to its scale for values
  // that match no preset.
  layout->setLabel(double(positions.size()), "");
  return new TrackSelectWithCombo(parent, session_, getName(), layout, positions, convertor, suggestions);
}

TrackSelectEditField* createTrackSelectEditField(string const& name, uint32_t* variable, Session* session,
                                                 uint32_t minimum, uint32_t maximum) {
  return new TrackSelectEditField(name, variable, session, minimum, maximum);
}

TrackSelectComboField* createTrackSelectComboField(string const& name, uint32_t* variable, Session* session,
                                                   uint32_t minimum, uint32_t maximum, bool hasDefault) {
  struct Interval {
    uint32_t seconds;
    char const* name;
  };
  // Years are counted as 365 days: "2y" is 730 * 86400 = 63072000 seconds.
  static Interval const intervals[] = {
      {0, "0"},           {1, "1s"},        {2, "2s"},        {5, "5s"},         {10, "10s"},
      {15, "15s"},        {30, "30s"},      {60, "1m"},       {120, "2m"},       {300, "5m"},
      {600, "10m"},       {900, "15m"},     {1800, "30m"},    {3600, "1h"},      {7200, "2h"},
      {10800, "3h"},      {21600, "6h"},    {43200, "12h"},   {86400, "1d"},     {172800, "2d"},
      {259200, "3d"},     {432000, "5d"},   {604800, "7d"},   {864000, "10d"},   {1209600, "14d"},
      {1728000, "20d"},   {2592000, "30d"}, {5184000, "60d"}, {7776000, "90d"},  {15552000, "180d"},
      {31536000, "365d"}, {63072000, "2y"}, {94608000, "3y"}, {157680000, "5y"}, {315360000, "10y"},
  };
  vector<uint32_t> presets;
  vector<string> names;
  // Splits the table into two lists with equal indexes, as the field's constructor takes them. The
  // range is not applied here but in createControl.
  for (Interval const& i : intervals) {
    presets.push_back(i.seconds);
    names.push_back(i.name);
  }
  return new TrackSelectComboField(name, variable, session, presets, names,
                                   newTimeIntervalConvertor(minimum, maximum, 1), minimum, maximum,
                                   hasDefault);
}

TrackSelectComboField* createTrackSelectComboListField(string const& name, uint32_t* variable,
                                                       Session* session, uint32_t minimum, uint32_t maximum,
                                                       bool hasDefault, vector<uint32_t> const& presets) {
  // No names are passed, so each axis label is the number as the convertor writes it.
  return new TrackSelectComboField(name, variable, session, makePresets(presets), {},
                                   newIntegerConvertor(10, minimum, maximum, uint32_t(-1)), minimum, maximum,
                                   hasDefault);
}

TrackSelectComboField* createTrackSelectConvertorField(string const& name, uint32_t* variable,
                                                       Session* session, IConvertor* convertor,
                                                       bool hasDefault, vector<uint32_t> const& presets) {
  // The full unsigned range lets every preset through the filter in createControl; here the
  // caller's convertor alone decides what text is accepted.
  return new TrackSelectComboField(name, variable, session, makePresets(presets), {}, convertor, 0,
                                   0xFFFFFFFF, hasDefault);
}
