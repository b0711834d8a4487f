// The keep-time rows and the storage estimate.
#include "client/views/KeepTimeSettings.h"

#include "base/MemberListener.h"
#include "common/convert/NumberConvertors.h"
#include "common/session/Session.h"
#include "common/types/Config.h"
#include "gui/form/Form.h"
#include "gui/value/TrackSelectComposites.h"
#include "gui/value/ValueControl.h"
#include "gui/view/HeadingRow.h"
#include "gui/view/InfoViews.h"

namespace {

// Estimates the storage that four keep times need and keeps the estimate on the form in step with
// the rows. The constructor binds a row to each variable and subscribes to its control; a change
// runs recompute, which gathers the four times, sets size_ and reloads the size row, which was
// given a pointer to size_. Index i means the same level in the tables, the variables and fields_,
// so their orders must agree.
constexpr uint32_t levelPeriods[4] = {10, 600, 7200, 86400};
constexpr char const* levelNames[4] = {"Raw Value Keep Time", "10 Min Value Keep Time",
                                       "2 Hour Value Keep Time", "1 Day Value Keep Time"};
constexpr uint32_t levelMinimums[4] = {1, 600, 7200, 86400};
constexpr uint64_t recordBytes = 25;

uint32_t configuredKeepTime(Config const* config, uint32_t level) {
  if (!config)
    return 0;
  switch (level) {
    case 0:
      return config->chartValueKeepTimeRaw;
    case 1:
      return config->chartValueKeepTime10min;
    case 2:
      return config->chartValueKeepTime2hour;
    default:
      return config->chartValueKeepTime1day;
  }
}

}  // namespace

uint64_t approximateStorageSize(uint32_t const keepTimes[4], bool allowDefault, Config const* config) {
  uint64_t records = 0;
  for (uint32_t i = 0; i < 4; ++i) {
    uint32_t seconds = keepTimes[i];
    if (seconds == 0 && allowDefault)
      seconds = configuredKeepTime(config, i);
    // Only whole periods count: 86400 s of raw values give 8640 records and 604800 s at 10 minutes
    // give 1008, together 9648 records or 241200 bytes. At 10 minutes, 599 s give none.
    records += seconds / levelPeriods[i];
  }
  // In 64 bits: 25 bytes times the records of the largest keep times is past 2^32, and a 32-bit
  // product showed a small size for the largest storage.
  return recordBytes * records;
}

KeepTimeSettings::KeepTimeSettings(Session* session, Form* form, uint32_t* raw, uint32_t* tenMinutes,
                                   uint32_t* twoHours, uint32_t* oneDay, bool allowDefault)
    : session_(session), allowDefault_(allowDefault), variables_{raw, tenMinutes, twoHours, oneDay} {
  // The size is computed before the form is checked, so that storageSize() answers even without a
  // form.
  uint32_t now[4] = {*raw, *tenMinutes, *twoHours, *oneDay};
  size_ = approximateStorageSize(now, allowDefault_, session_ ? session_->getConfig() : nullptr);
  if (!form)
    return;
  form->addView(createNoteRow("Settings that control how much detail is stored for how long time"));
  for (uint32_t i = 0; i < 4; ++i) {
    ref_ptr<TrackSelectComboField> field = createTrackSelectComboField(
        levelNames[i], variables_[i], session, levelMinimums[i], 0xFFFFFFFF, allowDefault);
    form->addView(field);
    fields_.push_back(ref_ptr<IView>(field.get()));
    if (ValueControl* control = field->getControl())
      subscriptions_.push_back(
          subscribe(control->changeEvent(), makeListener(this, &KeepTimeSettings::recompute)));
  }
  sizeView_ = createInfoView("Approximate Storage Size", &size_, newByteSize64Convertor(), 0, 0);
  form->addView(sizeView_);
}

KeepTimeSettings::~KeepTimeSettings() {
  // The subscriptions go first, so that no change can call recompute while the other members are
  // being destroyed.
  subscriptions_ = vector<ref_ptr<Subscription>>();
}

void KeepTimeSettings::recompute(IEvent*) {
  uint32_t now[4];
  for (uint32_t i = 0; i < 4; ++i) {
    // The variable is the fallback: a row whose input is not valid at the moment counts with its
    // stored value.
    now[i] = *variables_[i];
    auto* field = static_cast<TrackSelectComboField*>(i < fields_.size() ? fields_[i].get() : nullptr);
    ValueControl* control = field ? field->getControl() : nullptr;
    if (control && control->isValid())
      control->getValue(&now[i]);
  }
  size_ = approximateStorageSize(now, allowDefault_, session_ ? session_->getConfig() : nullptr);
  if (sizeView_)
    sizeView_->load();
}
