// Speaker: speaks notification texts with the system's voice, in the background, each text
// queued behind the one being spoken. One instance, made on first use; GUI thread only.
#pragma once

#include "base/RefCounted.h"

class ISpVoice;

class Speaker : public RefCounted {
 public:
  // Rate 0 (slowest) to 20 (fastest), 10 being the normal speed; volume 0 to 100. Nothing
  // happens for an empty text or without a voice.
  virtual void speak(const char* text, int rate, int volume);

  bool hasVoice() const { return voice_ != nullptr; }

 protected:
  ~Speaker() override;

 private:
  friend Speaker* getSpeaker();
  Speaker();

  ISpVoice* voice_ = nullptr;
};

// The speaker, made on first use and kept until the program ends. Without a speech engine it
// prints "cci: " and the failure's code once and never speaks.
Speaker* getSpeaker();
