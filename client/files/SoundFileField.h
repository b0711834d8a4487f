// SoundFileField: the form row of a stored sound: a choice among the sound files (unless it only
// previews a given file), Play (Pause while playing), Stop and a "Sounds" button that raises the
// list of sound files. The sound is played from the file operator's local copy; an open sound is
// closed when the field goes, and a copy that arrives after the field went is not delivered.
#pragma once

#include <cstdint>

#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "base/Subscription.h"
#include "common/session/Session.h"
#include "gui/control/Toolbar.h"
#include "gui/layout/FlowPane.h"
#include "gui/view/EnumComboView.h"
#include "gui/view/IView.h"

class SoundFileField final : public RefCountedAs<IView> {
 public:
  static constexpr int playId = 2;
  static constexpr int stopId = 3;
  static constexpr int soundsId = 5;

  SoundFileField(Session* session, string const& caption, uint32_t* variable, bool previewOnly);

  bool isValid() override { return !choice_ || choice_->isValid(); }
  IBase* createLabel(IBase* parent) override;
  IBase* createWidget(IBase* parent, IBase* label) override;
  void load() override;
  void store() override;
  bool isChanged() override { return choice_ && choice_->isChanged(); }
  void enable() override { ++enableCount_; }
  void disable() override { --enableCount_; }
  bool isEnabled() override { return enableCount_ >= 0; }

  void onPlay(IEvent* event);
  void onStop(IEvent* event);
  void onSounds(IEvent* event);

  Toolbar* toolbar() const { return toolbar_; }
  string const& localPath() const { return localPath_; }
  int soundHandle() const { return sound_; }
  bool paused() const { return paused_; }

 private:
  ~SoundFileField() override;
  void onChoice(IEvent* event);
  void requestFile(uint32_t id);
  void onFile(string const& path);
  void onSoundDone(IEvent* event);
  void showPlayImage(bool pause);
  void closeSound();

  ref_ptr<Session> session_;
  string caption_;
  uint32_t* variable_;
  bool previewOnly_;
  int enableCount_ = 0;
  int sound_ = -1;
  bool paused_ = false;
  string localPath_;
  ref_ptr<IBase> request_;
  ref_ptr<EnumComboView> choice_;
  ref_ptr<FlowPane> pane_;
  ref_ptr<Toolbar> toolbar_;
  ref_ptr<SubscriptionList> subscriptions_;
  ref_ptr<EventListener> doneListener_;
};

[[nodiscard]] SoundFileField* createSoundFileField(Session* session, string const& caption,
                                                   uint32_t* variable, bool previewOnly);
