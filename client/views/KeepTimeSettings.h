// KeepTimeSettings: the rows that say how long chart values are kept at each level of detail (raw,
// 10 minutes, 2 hours, 1 day) and the storage they take, shared by the data source dialog and the
// server settings. The size is recomputed whenever one of the four times changes.
#pragma once

#include <cstdint>

#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "base/Subscription.h"
#include "runtime/Vector.h"

class Config;
class Form;
class IView;
class Session;

// The estimated bytes of the four keep times (seconds; 0 with allowDefault takes the server
// configuration's time of that level): 25 bytes per record, one record per 10 s, 600 s, 7200 s and
// 86400 s. 64-bit: the largest keep times overflow 32 bits.
uint64_t approximateStorageSize(uint32_t const keepTimes[4], bool allowDefault, Config const* config);

class KeepTimeSettings final : public RefCountedAs<IBase> {
 public:
  // Adds the note, the four time rows and the size row to the form. The variables outlive it.
  KeepTimeSettings(Session* session, Form* form, uint32_t* raw, uint32_t* tenMinutes, uint32_t* twoHours,
                   uint32_t* oneDay, bool allowDefault);

  // What the size row shows now.
  uint64_t storageSize() const { return size_; }
  // Reads the four rows as they stand and shows the size again.
  void recompute(IEvent* event = nullptr);

 private:
  ~KeepTimeSettings() override;

  ref_ptr<Session> session_;
  bool allowDefault_;
  uint32_t* variables_[4];
  vector<ref_ptr<IView>> fields_;
  ref_ptr<IView> sizeView_;
  uint64_t size_ = 0;
  vector<ref_ptr<Subscription>> subscriptions_;
};
