// Wizard: the base of the step-by-step windows that add objects to the server. A top window with
// a stack of form pages of which one shows, "Back", "Next" (or "Finish" on the last page) and
// "Cancel", and a status bar. It validates the shown page before going on and tells the concrete
// wizard through onPageChanged whenever the page changes (0..n-1), when the last page was passed
// (n) and when it was cancelled or closed before the end (-1).
//
// Lifetime: the wizard holds itself from construction. The concrete wizard keeps its outstanding
// requests here (holdRequest/dropRequest); the wizard lets go of itself exactly once, when it is
// closed and no request is outstanding, and then drops the handles it still keeps, so that no
// reply reaches a released wizard. GUI thread only.
#pragma once

#include <cstdint>

#include "base/EventListener.h"
#include "base/Function.h"
#include "base/IBase.h"
#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "base/Subscription.h"
#include "runtime/Map.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

class BorderPane;
class CardPane;
class Form;
class IWindow;
class StatusBar;
class Toolbar;
class TopWindow;

class Wizard : public RefCountedAs<IBase> {
 public:
  enum Item : int { BackItem = 0, NextItem = 1, SeparatorItem = 2, CancelItem = 3 };

  Wizard(IWindow* parent, string const& title);

  // The top window's interfaces.
  void* getInterface(uint32_t id) override;

  virtual void setFinishListener(EventListener* listener) { finishListener_ = listener; }
  virtual void setCancelListener(EventListener* listener) { cancelListener_ = listener; }
  // The page index changed: a page 0..n-1 shown, n passed the last page, -1 cancelled.
  virtual void onPageChanged() {}

  // A new form over the object as the next page, named in the card pane.
  Form* addPage(IBase* object, string const& name);
  // Shows the page: "Finish" on the last page or with forceFinish, "Back" enabled from page 1.
  void showPage(int index, bool forceFinish);
  // "Back" and "Next" enabled or not (not while a request is outstanding); nothing once closed.
  void setBusy(bool enabled);
  // Closes the window, once.
  void close();

  // The buttons' actions.
  void onBack();
  void onNext();
  void onCancel();

  // Outstanding requests, by key: held until dropped or until the wizard lets go of itself.
  void holdRequest(uint32_t key, ref_ptr<IBase> const& handle);
  void dropRequest(uint32_t key);
  uint32_t pendingCount() const { return requests_.size(); }
  // Lets go of the wizard's hold on itself when it is closed and nothing is outstanding; later
  // calls do nothing.
  void releaseWhenIdle();
  bool released() const { return released_; }
  // Who follows the wizard from outside (the sampler, tests): each page change with the new
  // index, each busy change, each error reply's text and the release.
  struct Observer {
    function<void(int index)> page;
    function<void(bool busy)> busy;
    function<void(string const& text)> error;
    function<void()> released;
  };
  void setObserver(Observer const& observer) { observer_ = observer; }
  Observer const& observer() const { return observer_; }
  // Told once the wizard let go of itself.
  void setReleasedCallback(function<void()> const& callback) { observer_.released = callback; }

  int currentIndex() const { return current_; }
  void setCurrentIndex(int index) { current_ = index; }
  int pageCount() const { return int(pages_.size()); }
  Form* page(int index) const;
  bool isClosed() const { return closed_; }
  TopWindow* topWindow() const { return top_; }
  Toolbar* toolbar() const { return toolbar_; }
  StatusBar* statusBar() const { return statusBar_; }
  CardPane* cards() const { return cards_; }
  EventListener* finishListener() const { return finishListener_; }
  EventListener* cancelListener() const { return cancelListener_; }

 protected:
  ~Wizard() override;
  // Runs once the wizard let go of itself (the sampler reports it); the object may go right after.
  virtual void onReleased() {}

 private:
  void onButton(IEvent* event);
  void onWindowDestroyed(IEvent* event);
  void onWindowFocus(IEvent* event);

  ref_ptr<TopWindow> top_;
  ref_ptr<BorderPane> pane_;
  ref_ptr<CardPane> cards_;
  ref_ptr<Toolbar> toolbar_;
  ref_ptr<StatusBar> statusBar_;
  ref_ptr<SubscriptionList> subscriptions_;
  ref_ptr<EventListener> finishListener_;
  ref_ptr<EventListener> cancelListener_;
  vector<ref_ptr<Form>> pages_;
  map<uint32_t, ref_ptr<IBase>> requests_;
  ref_ptr<Wizard> self_;
  int current_ = 0;
  // The page showPage showed last.
  int shown_ = -1;
  bool closed_ = false;
  bool released_ = false;
  // onPageChanged, then the observer.
  void pageChanged();

  Observer observer_;
};
