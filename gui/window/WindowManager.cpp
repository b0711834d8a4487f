// WindowManager: placing, cascading, restoring and recording top-level windows by name.
#include "gui/window/WindowManager.h"

#include "base/MemberListener.h"
#include "gui/window/ScreenFit.h"
#include "gui/window/Tooltip.h"
#include "gui/window/WindowEvent.h"
#include "runtime/ByteOrder.h"
#include "runtime/Ostream.h"

namespace {

// Keeps the open top-level windows in a list ordered by use, the most recently used last. Adding a
// window works out its rectangle, appends its entry and subscribes two listeners; from then on
// focus events reorder the list, and destroy events record the window and drop its entry. Stored
// placements and settings sit in two messages keyed by window name, so they must be loaded before
// a window is added for its old position to count.
constexpr char const* placementKey = "window-placement";
constexpr char const* settingsKey = "window-settings";
// Eleven fields of four bytes. It also serves as the length member that the Win32 placement calls
// require.
constexpr uint32_t placementSize = 44;

// Climbs to the parentless ancestor; a window without a parent is its own root, and null gives
// null.
IWindow* topOf(IWindow* window) {
  IWindow* root = window;
  while (root && root->getParent())
    root = root->getParent();
  return root;
}

}  // namespace

// Negative coordinates survive the unsigned casts: -8 is stored as F8 FF FF FF and decodes to -8
// again.
string encodePlacement(WINDOWPLACEMENT const& p) {
  uint32_t const fields[11] = {p.length,
                               p.flags,
                               p.showCmd,
                               uint32_t(p.ptMinPosition.x),
                               uint32_t(p.ptMinPosition.y),
                               uint32_t(p.ptMaxPosition.x),
                               uint32_t(p.ptMaxPosition.y),
                               uint32_t(p.rcNormalPosition.left),
                               uint32_t(p.rcNormalPosition.top),
                               uint32_t(p.rcNormalPosition.right),
                               uint32_t(p.rcNormalPosition.bottom)};
  unsigned char bytes[placementSize];
  for (unsigned i = 0; i < 11; ++i)
    storeLe32(bytes + 4 * i, fields[i]);
  return string(reinterpret_cast<char const*>(bytes), placementSize);
}

bool decodePlacement(string const& bytes, WINDOWPLACEMENT* p) {
  // Checked before any field is read, as the last one takes bytes 40 to 43. On failure the
  // caller's structure is untouched.
  if (bytes.size() != placementSize)
    return false;
  auto field = [&bytes](unsigned i) { return loadLe32(bytes.data() + 4 * i); };
  p->length = field(0);
  p->flags = field(1);
  p->showCmd = field(2);
  p->ptMinPosition = POINT{int32_t(field(3)), int32_t(field(4))};
  p->ptMaxPosition = POINT{int32_t(field(5)), int32_t(field(6))};
  p->rcNormalPosition = RECT{int32_t(field(7)), int32_t(field(8)), int32_t(field(9)), int32_t(field(10))};
  return true;
}

WindowManager::WindowManager()
    : destroyListener_(makeListener(this, &WindowManager::onWindowDestroyed)),
      focusListener_(makeListener(this, &WindowManager::onFocus)) {}

WindowManager::~WindowManager() {
  closeAll();
}

int WindowManager::indexOf(IWindow* window) const {
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].window.get() == window)
      return int(i);
  return -1;
}

void WindowManager::add(IBase* widget, string const& name, uint32_t id, void* data) {
  auto* window = widget ? static_cast<IWindow*>(widget->getInterface(iid::window)) : nullptr;
  if (!window)
    return;
  // Keeps the window alive to the end of add, even if a destroy event drops its entry meanwhile.
  ref_ptr<IWindow> keep = window;
  string key = name.empty() ? window->getTrimmedText() : name;
  WINDOWPLACEMENT placement{};
  placement.length = placementSize;
  // Without a usable record the placement stays all zero, and the empty rectangle leads to
  // centring below.
  if (!key.empty())
    if (string const* stored = placements_.find(key))
      if (WINDOWPLACEMENT read{}; decodePlacement(*stored, &read))
        placement = read;
  Rect r(placement.rcNormalPosition);
  // The work area, not the whole screen: a window sized to the screen ran under the desktop's
  // panels.
  Rect desktop = workAreaAt(r.topLeft());
  // In a 1000x700 work area at (0,40), a 400x300 window gets offsets 300 and 200, so its corner is
  // (300,240). A window larger than the area would get a negative offset; that becomes 0 and keeps
  // its corner inside.
  if (r.width() == 0 && r.height() == 0) {
    Point s = window->getPreferredSize(-1, -1);
    int left = (desktop.width() - s.x) / 2, top = (desktop.height() - s.y) / 2;
    r = Rect(Point{desktop.left + (left > 0 ? left : 0), desktop.top + (top > 0 ? top : 0)}, s);
  } else {
    r = Rect(r.topLeft(), window->getPreferredSize(r.width(), r.height()));
  }
  fitRectOnScreen(r, window->getPreferredSize(0, 0), desktop);
  // Done before the entry is appended, so the window is not compared with its own rectangle.
  cascade(r, key, desktop);

  // Must precede the focus calls below: onFocus only warns about a window it can't find in the
  // list.
  entries_.push_back(Entry{ref_ptr<IBase>(widget), keep, key, id, data});
  window->destroyEvent()->addListener(destroyListener_);
  window->setFocusEvent()->addListener(focusListener_);

  if (!key.empty())
    if (IPersistent* persistent = getPersistent(widget))
      persistent->load(settings_.getCompactMessage(key.c_str()));

  // A stored length could hold any value, so it is set again. With nothing stored, showCmd is
  // still 0 (SW_HIDE), which is why an explicit show follows.
  placement.length = placementSize;
  placement.rcNormalPosition = RECT{r.left, r.top, r.right, r.bottom};
  SetWindowPlacement(window->getHandle(), &placement);
  window->show(true);
  window->update();
  window->setFocus();
  SetActiveWindow(window->getHandle());
}

// With a caption height of 20 and namesakes at (100,100) and (120,120), a window meant for
// (100,100) ends at (140,140). Wrapping at the edges can lead back to a corner already tried, so
// the rounds are limited to the number of entries.
void WindowManager::cascade(Rect& r, string const& key, Rect const& desktop) const {
  int step = GetSystemMetrics(SM_CYCAPTION);
  for (std::size_t round = 0; round < entries_.size(); ++round) {
    bool taken = false;
    for (Entry const& e : entries_)
      if (e.name == key && e.window->getRect().topLeft() == r.topLeft()) {
        taken = true;
        break;
      }
    if (!taken)
      return;
    r.offset(step, step);
    if (r.right > desktop.right)
      r = Rect(Point{desktop.left, r.top}, r.size());
    if (r.bottom > desktop.bottom)
      r = Rect(Point{r.left, desktop.top}, r.size());
  }
}

// An empty name given to add was replaced by the window's title, so such a window is found here
// under that title.
bool WindowManager::raise(string const& name, uint32_t id, bool show) {
  for (Entry const& e : entries_) {
    if (e.name != name || e.id != id)
      continue;
    if (show) {
      // Setting the focus can run onFocus, which reorders entries_ and leaves e dangling; hence
      // the separate reference and the return without another look at the list.
      ref_ptr<IWindow> window = e.window;
      SetWindowPos(window->getHandle(), nullptr, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE);
      window->setFocus();
      SetActiveWindow(window->getHandle());
    }
    return true;
  }
  return false;
}

// Null can also mean a window registered with null data; raise with show false tells the two
// apart.
void* WindowManager::find(string const& name, uint32_t id) const {
  for (Entry const& e : entries_)
    if (e.name == name && e.id == id)
      return e.data;
  return nullptr;
}

void WindowManager::closeAll() {
  // A copy, because each destroy can erase an entry through onWindowDestroyed.
  vector<ref_ptr<IWindow>> windows;
  for (Entry const& e : entries_)
    windows.push_back(e.window);
  for (auto const& window : windows)
    window->destroy();
  hideTooltip();
}

void WindowManager::save(OldMessage& message) {
  message.setCompactMessage(placementKey, placements_);
  message.setCompactMessage(settingsKey, settings_);
}

void WindowManager::load(OldMessage const& message) {
  placements_ = message.getCompactMessage(placementKey);
  settings_ = message.getCompactMessage(settingsKey);
}

void WindowManager::onFocus(IEvent* event) {
  IWindow* window = static_cast<WindowEvent*>(event)->window.get();
  int i = indexOf(window);
  if (i < 0) {
    cout << "WARNING: onFocus on unknown window=" << static_cast<void const*>(window) << endl;
    return;
  }
  // A window that closes is hidden first, and the system hands the focus to its owner before
  // the window is destroyed: that is not a use of the owner, and counting it sent the focus
  // back to the main window instead of the window used before the closed one.
  IWindow* recent = entries_.back().window;
  if (recent != window && !recent->isVisible())
    return;
  // Copied before the erase so that its references survive the move: with A, B, C in the list,
  // focus on A gives B, C, A.
  Entry moved = entries_[std::size_t(i)];
  entries_.erase(entries_.begin() + i);
  entries_.push_back(moved);
}

void WindowManager::savePlacement(Entry const& entry) {
  // A window without a name is neither restored nor recorded: its state would go under an empty
  // key that every other nameless window shares.
  if (entry.name.empty())
    return;
  WINDOWPLACEMENT placement{};
  placement.length = placementSize;
  if (GetWindowPlacement(entry.window->getHandle(), &placement)) {
    placement.length = placementSize;
    // The id is not part of the key, so of several windows with one name the last destroyed leaves
    // its record.
    placements_.set(entry.name, encodePlacement(placement));
  }
  if (IPersistent* persistent = getPersistent(entry.window)) {
    OldMessage state;
    persistent->save(state);
    settings_.setCompactMessage(entry.name.c_str(), state);
  }
}

void WindowManager::onWindowDestroyed(IEvent* event) {
  IWindow* window = static_cast<WindowEvent*>(event)->window.get();
  IWindow* root = topOf(window);
  int i = indexOf(window);
  if (i < 0)
    return;
  // Kept to the end: the entry's references go with it.
  Entry gone = entries_[std::size_t(i)];
  savePlacement(gone);
  // Erased before the search below, so the closing window can't be chosen to receive the focus.
  entries_.erase(entries_.begin() + i);
  // Runs from the most recent entry backwards, passing over windows under another root. It stops
  // at the first match, since focusing may reorder the list.
  for (std::size_t j = entries_.size(); j-- > 0;) {
    IWindow* candidate = entries_[j].window;
    if (topOf(candidate) == root) {
      candidate->setFocus();
      SetActiveWindow(candidate->getHandle());
      return;
    }
  }
}

WindowManager* createWindowManager() {
  return new WindowManager;
}
