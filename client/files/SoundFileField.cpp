// The sound row: the choice, the local copy and the player's buttons.
#include "client/files/SoundFileField.h"

#include "base/MemberListener.h"
#include "client/files/FileListView.h"
#include "client/files/FileTypes.h"
#include "common/files/FileOperator.h"
#include "common/filter/FilteredEnum.h"
#include "common/filter/ObjectFilter.h"
#include "gui/control/Control.h"
#include "gui/sound/SoundPlayer.h"
#include "gui/view/ViewLabel.h"

namespace {

// Fetches the local copy of a sound and plays it from a row of buttons. The id comes from the
// choice or, in a field that only previews, from the caller's variable when the widget is created.
// requestFile asks for the copy, onFile keeps its path and enables Play, and onPlay, onStop and
// onSoundDone move the field between stopped, playing and paused. sound_ holds the player's
// handle, or -1 when no sound is open, and paused_ matters only while one is.
constexpr uint32_t playImage = 2068;
constexpr uint32_t pauseImage = 2069;
constexpr uint32_t stopImage = 2070;

}  // namespace

SoundFileField::SoundFileField(Session* session, string const& caption, uint32_t* variable, bool previewOnly)
    : session_(session), caption_(caption), variable_(variable), previewOnly_(previewOnly) {
  // In a field that only previews, choice_ stays null, so the methods that use it from the form
  // test it first.
  if (!previewOnly_) {
    AMirror* files = session ? session->getMirror<File>() : nullptr;
    IEnum* sounds =
        files ? filterEnum(files, filterEquals(memberAccess<&File::type>(), filetype::sound)) : emptyEnum();
    choice_ = createEnumComboView(caption, variable, sounds, true);
  }
  // Made once and kept in a member, since the same listener goes to the player with each play.
  doneListener_ = makeListener(this, &SoundFileField::onSoundDone);
}

SoundFileField::~SoundFileField() {
  // Stops a sound that is still open while the handle and the done listener are still there.
  closeSound();
}

IBase* SoundFileField::createLabel(IBase* parent) {
  return caption_.empty() ? nullptr : createViewLabel(parent, caption_ + ":");
}

IBase* SoundFileField::createWidget(IBase* parent, IBase* label) {
  subscriptions_ = createSubscriptionList();
  pane_ = createFlowPane(parent, 0);
  if (!pane_)
    return nullptr;
  if (choice_) {
    IBase* widget = choice_->createWidget(pane_->getWindow(), label);
    if (auto* w = widget ? static_cast<IWindow*>(widget->getInterface(iid::window)) : nullptr)
      pane_->add(w);
    subscriptions_->add(choice_->changeEvent(), makeListener(this, &SoundFileField::onChoice));
  }
  toolbar_ = createToolbar(pane_->getWindow(), false);
  if (toolbar_) {
    if (!previewOnly_)
      toolbar_->addSpacer(1);
    toolbar_->addIconItem(playId, "Play", programImage(playImage), nullptr);
    toolbar_->addIconItem(stopId, "Stop", programImage(stopImage), nullptr);
    toolbar_->addSpacer(4);
    toolbar_->addIconItem(soundsId, "Sounds", programImage(2014), nullptr);
    // Both buttons start disabled because no copy is at hand yet; onFile enables Play when a path
    // arrives.
    toolbar_->setItemEnabled(playId, false);
    toolbar_->setItemEnabled(stopId, false);
    pane_->add(toolbar_->getWindow());
    subscriptions_->add(toolbar_->itemEvent(playId), makeListener(this, &SoundFileField::onPlay));
    subscriptions_->add(toolbar_->itemEvent(stopId), makeListener(this, &SoundFileField::onStop));
    subscriptions_->add(toolbar_->itemEvent(soundsId), makeListener(this, &SoundFileField::onSounds));
  }
  // Has to follow the toolbar's creation: getFile may run its callback before it returns, and
  // onFile can enable Play only on a toolbar that exists. The variable is read here, once for each
  // widget created.
  if (previewOnly_ && variable_)
    requestFile(*variable_);
  return pane_;
}

void SoundFileField::load() {
  // A field that only previews has nothing to load here, as createWidget has already asked for its
  // file.
  if (choice_) {
    choice_->load();
    onChoice(nullptr);
  }
}

void SoundFileField::store() {
  if (choice_)
    choice_->store();
}

void SoundFileField::onChoice(IEvent*) {
  if (toolbar_) {
    toolbar_->setItemEnabled(playId, false);
    toolbar_->setItemEnabled(stopId, false);
  }
  showPlayImage(false);
  requestFile(choice_->getValue());
}

void SoundFileField::requestFile(uint32_t id) {
  // The old request and path go before the checks, so that noId or a missing file operator leaves
  // no path of the earlier file to play.
  request_ = nullptr;
  localPath_ = string();
  FileOperator* files = session_ ? session_->fileOperator() : nullptr;
  if (!files || id == BaseObject::noId)
    return;
  // Dropped with the field, so a copy that comes later finds nothing to call.
  // The sound of a field the person opened or chose: not counted with what the program fetches
  // unasked.
  ref_ptr<IBase> request = files->getFile(
      id, [this](string const& path) { onFile(path); }, FileOperator::Fetch::asked);
  // With a copy already on disk, onFile may have run inside getFile and the result is null;
  // request_ then stays null.
  if (request)
    request_ = request;
}

void SoundFileField::onFile(string const& path) {
  request_ = nullptr;
  localPath_ = path;
  // An empty path means there is no copy to play, and the buttons stay as they were.
  if (toolbar_ && !path.empty()) {
    toolbar_->setItemEnabled(playId, true);
    toolbar_->setItemEnabled(stopId, false);
  }
}

void SoundFileField::showPlayImage(bool pause) {
  if (toolbar_)
    toolbar_->setItemIcons(playId, programImage(pause ? pauseImage : playImage), nullptr);
}

void SoundFileField::onPlay(IEvent*) {
  SoundPlayer* player = getSoundPlayer();
  if (!player)
    return;
  // One button covers three cases. With a copy at hand and no sound open, the first click starts
  // the sound, the second pauses it and the third resumes it under the same handle.
  if (sound_ == -1) {
    if (localPath_.empty())
      return;
    int handle = player->play(localPath_.c_str(), doneListener_);
    // A failed start leaves sound_ at -1, so the next click tries to start again and does not
    // pause a sound that never opened.
    if (handle == -1)
      return;
    sound_ = handle;
    toolbar_->setItemEnabled(playId, true);
    toolbar_->setItemEnabled(stopId, true);
    // The icon shows what the next click will do: pause while the sound plays, play while it is
    // paused or stopped.
    showPlayImage(true);
    paused_ = false;
  } else if (!paused_) {
    player->pause(uint32_t(sound_));
    showPlayImage(false);
    paused_ = true;
  } else {
    player->resume(uint32_t(sound_));
    showPlayImage(true);
    paused_ = false;
  }
}

void SoundFileField::onStop(IEvent*) {
  if (sound_ == -1)
    return;
  // Only the open sound is given up. localPath_ stays, so Play can start the sound again from its
  // beginning without a new request.
  closeSound();
  if (toolbar_) {
    toolbar_->setItemEnabled(playId, true);
    toolbar_->setItemEnabled(stopId, false);
  }
  showPlayImage(false);
}

void SoundFileField::closeSound() {
  if (sound_ == -1)
    return;
  if (SoundPlayer* player = getSoundPlayer())
    player->stop(uint32_t(sound_));
  // Forgetting the handle makes a further call return at once, as when the field goes after
  // onStop.
  sound_ = -1;
  paused_ = false;
}

void SoundFileField::onSoundDone(IEvent*) {
  // The player reports the end itself, so the handle is only forgotten and no stop is sent. The
  // next Play then starts a new sound from the path still held.
  sound_ = -1;
  paused_ = false;
  if (toolbar_) {
    toolbar_->setItemEnabled(playId, true);
    toolbar_->setItemEnabled(stopId, false);
  }
  showPlayImage(false);
}

void SoundFileField::onSounds(IEvent*) {
  openSoundsView(session_);
}

SoundFileField* createSoundFileField(Session* session, string const& caption, uint32_t* variable,
                                     bool previewOnly) {
  return new SoundFileField(session, caption, variable, previewOnly);
}
