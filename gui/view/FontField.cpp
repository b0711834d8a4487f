// The font field: the working record, the family, size and style controls, and the sample.
#include "gui/view/FontField.h"

#include <cstring>

#include "base/MemberListener.h"
#include "common/convert/NumberConvertors.h"
#include "common/object/ArrayEnum.h"
#include "drawing/FontManager.h"
#include "gui/control/Control.h"
#include "runtime/ByteOrder.h"

namespace {

struct StyleItem {
  int id;
  char const* tooltip;
  uint32_t image;
};
constexpr StyleItem toolbarItems[] = {
    {FontField::normalId, "Normal", 2123}, {FontField::boldId, "Bold", 2124},
    {FontField::italicId, "Italic", 2125}, {FontField::boldItalicId, "Bold Italic", 2126},
    {FontField::fontsId, "Fonts", 2014},
};
constexpr int itemExtent = 21;

// These are only the sizes on offer, 8 to 72; the convertor given to the size view has the wider
// range 1 to 1000.
constexpr MapEntry fontSizes[] = {{8, "8"},   {9, "9"},   {10, "10"}, {11, "11"}, {12, "12"},
                                  {14, "14"}, {16, "16"}, {18, "18"}, {20, "20"}, {24, "24"},
                                  {28, "28"}, {36, "36"}, {48, "48"}, {72, "72"}, {0, nullptr}};

FontField::FontStoreOpener& fontStoreOpener() {
  // Made on first use and never destroyed, so it can be used whatever order other statics are set
  // up or torn down in.
  static FontField::FontStoreOpener* opener = new FontField::FontStoreOpener;
  return *opener;
}

// The untyped answer is cast straight to IWindow, so a widget must answer this id with a pointer
// already converted to that type.
IWindow* fieldWindowOf(IBase* widget) {
  return widget ? static_cast<IWindow*>(widget->getInterface(iid::window)) : nullptr;
}

// The face name up to its NUL (or the end of its 32 bytes).
string faceNameOf(vector<uint8_t> const& record) {
  char const* name = reinterpret_cast<char const*>(record.data() + font_record::faceName);
  unsigned n = 0;
  // The length is tested before the byte is read, so a name that fills the whole field does not
  // lead past its end.
  while (n < font_record::faceNameBytes && name[n])
    ++n;
  return string(name, n);
}

}  // namespace

IEnum* fontSizeEnum() {
  return getMapEntryEnum(fontSizes);
}

// Answers the previous opener, so that the caller can put it back later.
FontField::FontStoreOpener FontField::setFontStoreOpener(FontStoreOpener const& opener) {
  FontStoreOpener old = fontStoreOpener();
  fontStoreOpener() = opener;
  return old;
}

// Since record_ is filled here already, a store() before the first load() writes back what the
// variable held at construction, padded to full length.
FontField::FontField(string const& name, vector<uint8_t>* variable, Session* session)
    : session_(session), name_(name), variable_(variable), record_(font_record::size, uint8_t(0)) {
  // Only the working copy takes the record's full length: resizing the bound vector here
  // changed the edited object before the user did anything, and an apply sent a zero record.
  for (unsigned i = 0; i < font_record::size && i < variable->size(); ++i)
    record_[i] = (*variable)[i];
}

// Answers an empty enumeration instead of null, so callers can walk it or search it without a
// check.
IEnum* FontField::families() const {
  FontManager* fonts = getFontManager(session_);
  IEnum* list = fonts ? fonts->getFamilies() : nullptr;
  return list ? list : emptyEnum();
}

IBase* FontField::createLabel(IBase* parent) {
  return createViewLabel(parent, name_ + ":");
}

IBase* FontField::createWidget(IBase* parent, IBase* label) {
  label_ = viewLabelOf(label);
  if (label_)
    item_ = label_->addItem();
  // Comes before the controls are made, because each of them adds its subscription to this list.
  subscriptions_ = createSubscriptionList();
  pane_ = createBorderPane(parent, 0, 0);
  if (!pane_)
    return nullptr;
  row_ = createFlowPane(pane_->getWindow(), 0);
  if (!row_)
    return pane_;
  pane_->setTop(row_);
  // The view is bound to faceId_, not to the record: a choice reaches the record only through
  // onFamilyChanged. It gets the same row label and adds an item of its own there, apart from
  // item_.
  familyView_ = createEnumComboView(name_, &faceId_, families(), true);
  if (IWindow* w = fieldWindowOf(familyView_->createWidget(row_->getWindow(), label)))
    row_->add(w);
  subscriptions_->add(familyView_->changeEvent(), makeListener(this, &FontField::onFamilyChanged));
  sizeView_ = createComboView(name_, &size_, newIntegerConvertor(10, 1, 1000, 0xFFFFFFFF), fontSizeEnum());
  if (IWindow* w = fieldWindowOf(sizeView_->createWidget(row_->getWindow(), label)))
    row_->add(w);
  subscriptions_->add(sizeView_->changeEvent(), makeListener(this, &FontField::onSizeChanged));
  toolbar_ = createToolbar(row_->getWindow(), false);
  if (toolbar_) {
    toolbar_->setMargins(2, 0, 0, 0);
    for (StyleItem const& item : toolbarItems) {
      toolbar_->addIconItem(item.id, item.tooltip, programImage(item.image), nullptr);
      toolbar_->setItemExtent(item.id, itemExtent);
      // All the buttons share one listener, which tells them apart by the item id.
      subscriptions_->add(toolbar_->itemEvent(item.id), makeListener(this, &FontField::onToolbarItem));
    }
    row_->add(toolbar_->getWindow());
  }
  sample_ = createFontSample(pane_->getWindow(), session_);
  if (sample_)
    pane_->setCenter(sample_);
  return pane_;
}

void FontField::setState(LabelState state) {
  if (label_)
    label_->setState(item_, state);
}

bool FontField::isChanged() {
  return label_ && label_->isChanged(item_);
}

void FontField::showRecord() {
  if (sample_)
    sample_->setValue(&record_);
}

void FontField::load() {
  // Listeners run during the calls below and could release the last reference to the field; this
  // one keeps it alive until the method returns.
  ref_ptr<FontField> keep = this;
  // Loading the family view fires its change event. Without this flag onFamilyChanged would take
  // that for a choice by the user and mark the row changed.
  loading_ = true;
  // A stored record shorter than 60 bytes reads as if padded with zero bytes.
  for (unsigned i = 0; i < font_record::size; ++i)
    record_[i] = i < variable_->size() ? (*variable_)[i] : uint8_t(0);
  showRecord();
  // Stays so when no family has the record's face name; the combo then shows no selection instead
  // of some other family.
  faceId_ = unknownFace;
  string face = faceNameOf(record_);
  IEnum* list = families();
  for (BaseObject* entry = list->next(nullptr); entry; entry = list->next(entry)) {
    if (list->entryName(entry) != face)
      continue;
    faceId_ = entry->getId();
    auto* family = dynamic_cast<FontFamily*>(entry);
    styles_ = family ? family->styles : 0;
    break;
  }
  // A stored -16 reads as 0xFFFFFFF0, and 0 minus that in unsigned arithmetic gives 16, with no
  // signed overflow.
  auto height = int32_t(loadLe32(record_.data() + font_record::height));
  // The magnitude: INT32_MIN has none in 32 bits and reads as the largest size.
  size_ = height < 0 ? uint32_t(0) - uint32_t(height) : uint32_t(height);
  // The field writes sizes positive: a stored negative height comes back as its magnitude.
  storeLe32(record_.data() + font_record::height, size_);
  // 700 and above is bold; a weight of 600 loads as not bold.
  bold_ = int32_t(loadLe32(record_.data() + font_record::weight)) > 699;
  italic_ = record_[font_record::italic] != 0;
  updateStyles();
  if (familyView_)
    familyView_->load();
  if (sizeView_)
    sizeView_->load();
  if (toolbar_) {
    toolbar_->setItemChecked(boldId, bold_);
    toolbar_->setItemChecked(italicId, italic_);
  }
  setState(LabelState::Unchanged);
  loading_ = false;
}

// Brings the buttons, the flags, the record and the sample in line with the styles the family has.
// In styles_ bit 0 is normal, bit 1 bold, bit 2 italic and bit 3 bold italic; the button ids are
// these numbers plus one, so they must stay 1 to 4 in that order.
void FontField::updateStyles() {
  // With no known styles there is nothing to choose from: the buttons go grey, while the flags and
  // the record's weight and italic byte keep their values.
  if (styles_ == 0) {
    if (toolbar_) {
      for (int id = normalId; id <= boldItalicId; ++id)
        toolbar_->setItemEnabled(id, false);
    }
    return;
  }
  if (toolbar_) {
    for (int i = 0; i < 4; ++i)
      toolbar_->setItemEnabled(i + 1, (styles_ & (1u << i)) != 0);
  }
  int wanted = (bold_ ? 1 : 0) + (italic_ ? 2 : 0);
  // A style the family lacks gives way to the first one it has. With styles_ 3 (normal and bold)
  // and bold italic wanted, wanted is 3, bit 3 is clear, and the loop settles on 0, normal.
  if (!(styles_ & (1u << wanted))) {
    for (int style = 0; style < 4; ++style) {
      if (styles_ & (1u << style)) {
        wanted = style;
        break;
      }
    }
    // The flags follow the replacement, so that the weight and italic byte written below match the
    // checked button.
    bold_ = wanted == 1 || wanted == 3;
    italic_ = wanted == 2 || wanted == 3;
  }
  if (toolbar_) {
    for (int style = 0; style < 4; ++style)
      toolbar_->setItemChecked(style + 1, style == wanted);
  }
  // Only 700 or 0 is ever written, so a loaded weight of 900 becomes 700 in the working record.
  storeLe32(record_.data() + font_record::weight, bold_ ? 700u : 0u);
  record_[font_record::italic] = italic_ ? 1 : 0;
  showRecord();
}

void FontField::onToolbarItem(ToolbarEvent* event) {
  int id = event->getItemId();
  ref_ptr<FontField> keep = this;
  if (id == fontsId) {
    // Called through a copy, so that an opener which installs another one does not replace itself
    // while running. This button is handled before the enabled check and so works in a disabled
    // field too.
    FontStoreOpener opener = fontStoreOpener();
    if (opener)
      opener(session_);
    return;
  }
  if (!isEnabled() || id < normalId || id > boldItalicId)
    return;
  // Item 3 gives style 2, italic alone; item 4 gives style 3, both bits set.
  int style = id - 1;
  bold_ = (style & 1) != 0;
  italic_ = (style & 2) != 0;
  updateStyles();
  setState(LabelState::Changed);
}

void FontField::onFamilyChanged(IEvent*) {
  if (loading_ || !familyView_)
    return;
  ref_ptr<FontField> keep = this;
  // The view writes faceId_ only when it stores, so this has to come before the lookup.
  familyView_->store();
  IEnum* list = families();
  BaseObject* entry = list->find(faceId_);
  if (entry) {
    string name = list->entryName(entry);
    // At most 31 bytes and always a NUL: a longer name is cut.
    std::memset(record_.data() + font_record::faceName, 0, font_record::faceNameBytes);
    unsigned n = name.size() < font_record::faceNameBytes - 1 ? name.size() : font_record::faceNameBytes - 1;
    std::memcpy(record_.data() + font_record::faceName, name.data(), n);
    auto* family = dynamic_cast<FontFamily*>(entry);
    // An entry that is not a FontFamily has no known styles, which disables the style buttons.
    styles_ = family ? family->styles : 0;
  } else {
    styles_ = 0;
  }
  updateStyles();
  setState(LabelState::Changed);
}

void FontField::onSizeChanged(IEvent*) {
  if (loading_ || !sizeView_)
    return;
  ref_ptr<FontField> keep = this;
  // Brings the chosen size into size_ first; the next line copies it into the record.
  sizeView_->store();
  storeLe32(record_.data() + font_record::height, size_);
  showRecord();
  setState(LabelState::Changed);
}

void FontField::store() {
  // The bound vector changes its length only here: a shorter one grows to the full record and a
  // longer one loses its tail. The whole working record is written, including the height and
  // weight that loading has normalized.
  variable_->resize(font_record::size);
  for (unsigned i = 0; i < font_record::size; ++i)
    (*variable_)[i] = record_[i];
  setState(LabelState::Unchanged);
}

FontField* createFontField(string const& name, vector<uint8_t>* variable, Session* session) {
  return new FontField(name, variable, session);
}
