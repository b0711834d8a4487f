// SoundPlayer: plays wave files for notifications, several at once, each on a device of its own,
// and tells a sound's listener when it has finished. One instance, made on first use; GUI
// thread only.
#pragma once

#include <cstdint>

#include "base/EventListener.h"
#include "base/MessageWindow.h"
#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "runtime/Map.h"

// Handed to a sound's listener when the sound has ended.
class SoundDoneEvent : public IEvent {
 public:
  SoundDoneEvent(uint32_t deviceId, bool success) : deviceId_(deviceId), success_(success) {}
  uint32_t getDeviceId() const { return deviceId_; }
  // The sound played to its end.
  bool isSuccess() const { return success_; }

 private:
  uint32_t deviceId_;
  bool success_;
};

class SoundPlayer : public RefCounted {
 public:
  // Starts the file (a UTF-8 path); the listener, when given, hears its end once. Answers the
  // sound's device id, or -1 after printing "err: " and the reason.
  virtual int play(const char* path, EventListener* listener);
  virtual void pause(uint32_t deviceId);
  virtual void resume(uint32_t deviceId);
  // Ends the sound; its listener is dropped without a call.
  virtual void stop(uint32_t deviceId);

  // MM_MCINOTIFY on the player's window: the device is closed and its listener told.
  void onNotify(IEvent* event);

 protected:
  ~SoundPlayer() override;

 private:
  friend SoundPlayer* getSoundPlayer();
  SoundPlayer();

  ref_ptr<MessageWindow> window_;
  map<uint32_t, ref_ptr<EventListener>> listeners_;
  // Aliases name open devices and must differ: a counter gives each sound its own.
  uint32_t nextAlias_ = 1;
};

// The player, made on first use and kept until the program ends.
SoundPlayer* getSoundPlayer();
