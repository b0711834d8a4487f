// Settings and tool windows open wide enough for the values they show: the text of every edit
// field fits in its box (measured in the box's own font) and a tool window's table shows all its
// columns, while the window stays on the screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/files/FileSettingsDialog.h"
#include "client/tools/TracerouteWindow.h"
#include "client/views/NetworkViews.h"
#include "common/object/gen/TypeClasses.h"
#include "gui/table/Table.h"
#include "gui/window/ScreenFit.h"
#include "gui/window/Window.h"
#include "platform/WinFont.h"
#include "platform/WinGdi.h"
#include "runtime/UtfCodec.h"
#include "support/ClientPeer.h"

using clientpeer::ClientPeer;
using testing_transport::runUntil;

namespace dialogwidthstest {

// An edit line whose text needs more room than its box gives.
struct CutText {
  std::string text;
  int need;
  int room;
};

std::u16string wide(std::string const& text) {
  std::u16string out(utf::utf8ToUtf16Units(text.data(), text.size(), nullptr), u'\0');
  utf::utf8ToUtf16Units(text.data(), text.size(), out.data());
  return out;
}

BOOL collectWindow(HWND child, LPARAM out) {
  reinterpret_cast<std::vector<HWND>*>(out)->push_back(child);
  return TRUE;
}

std::vector<HWND> childrenOf(HWND top) {
  std::vector<HWND> children;
  EnumChildWindows(top, &collectWindow, LPARAM(&children));
  return children;
}

// The visible edit lines under the window that do not fit their box: the box draws its text one
// pixel in from each side of its client area.
std::vector<CutText> cutEdits(HWND top) {
  std::vector<CutText> cut;
  for (HWND h : childrenOf(top)) {
    char16_t name[16] = {};
    GetClassNameW(h, reinterpret_cast<LPWSTR>(name), 16);
    if ((std::u16string(name) != u"EDIT" && std::u16string(name) != u"Edit") || !IsWindowVisible(h))
      continue;
    Window* window = windowFromHandle(h);
    if (!window)
      continue;
    std::string text = window->getText().c_str();
    RECT client{};
    GetClientRect(h, &client);
    HDC dc = GetDC(h);
    auto font = reinterpret_cast<HFONT>(SendMessageW(h, WM_GETFONT, 0, 0));
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    size_t start = 0;
    while (start <= text.size()) {
      size_t end = text.find('\n', start);
      std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
      if (!line.empty() && line.back() == '\r')
        line.pop_back();
      std::u16string units = wide(line);
      SIZE size{};
      GetTextExtentPoint32W(dc, reinterpret_cast<LPCWSTR>(units.c_str()), int(units.size()), &size);
      int room = int(client.right - client.left) - 2;
      if (size.cx > room)
        cut.push_back(CutText{line, int(size.cx), room});
      if (end == std::string::npos)
        break;
      start = end + 1;
    }
    if (old)
      SelectObject(dc, old);
    ReleaseDC(h, dc);
  }
  return cut;
}

std::string describe(std::vector<CutText> const& cut) {
  std::string out;
  for (CutText const& c : cut)
    out += "\"" + c.text + "\" needs " + std::to_string(c.need) + " of " + std::to_string(c.room) + "; ";
  return out;
}

class DialogWidthsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(p.start()); }
  // The mirror's object of that name, once the mirror is loaded; null when there is none.
  static BaseObject* named(AMirror* mirror, std::string const& name) {
    if (!mirror || !runUntil([&] { return mirror->isFresh(); }))
      return nullptr;
    for (BaseObject* o = mirror->next(nullptr); o; o = mirror->next(o)) {
      if (std::string(o->name().c_str()) == name)
        return o;
    }
    return nullptr;
  }
  static ref_ptr<ObjectArray> copyOf(AMirror* mirror, BaseObject* object) {
    ref_ptr<BaseObject> copy = mirror->createObject();
    mirror->copyObject(copy, object);
    return new ObjectArray(copy.get());
  }
  // Registers the window as the program does and checks its edits and its place on the screen.
  void expectShown(IBase* widget, char const* what) {
    auto* window = static_cast<IWindow*>(widget->getInterface(iid::window));
    ASSERT_TRUE(window) << what;
    p.manager->add(widget, what, 1, nullptr);
    platform::pumpUntilIdle();
    std::vector<CutText> cut = cutEdits(window->getHandle());
    EXPECT_TRUE(cut.empty()) << what << " opens at " << window->getRect().width() << "x"
                             << window->getRect().height() << ": " << describe(cut);
    Rect desktop = workAreaAt(window->getRect().topLeft());
    EXPECT_LE(window->getRect().width(), desktop.width()) << what;
  }

  ClientPeer p;
};

TEST_F(DialogWidthsTest, SettingsWindowsShowTheirValuesWhole) {
  AMirror* networks = p.session->getMirror<Network>();
  BaseObject* lan = named(networks, "LAN");
  ASSERT_TRUE(lan);
  ref_ptr<NetworkSettingsDialog> network =
      new NetworkSettingsDialog(nullptr, p.session, networks, copyOf(networks, lan));
  expectShown(static_cast<IBase*>(network.get()), "Network");
  network->close();

  AMirror* files = p.session->getMirror<File>();
  BaseObject* readme = named(files, "readme.txt");
  ASSERT_TRUE(readme);
  ref_ptr<FileSettingsDialog> file = new FileSettingsDialog(nullptr, p.session, files, copyOf(files, readme));
  expectShown(static_cast<IBase*>(file.get()), "File");
  file->close();

  // A value longer than the screen is wide leaves the window on the screen.
  ref_ptr<ObjectArray> longName = copyOf(networks, lan);
  longName->at(0)->setName(string(std::string(400, 'w').c_str()));
  ref_ptr<NetworkSettingsDialog> wide = new NetworkSettingsDialog(nullptr, p.session, networks, longName);
  auto* window = static_cast<IWindow*>(static_cast<IBase*>(wide.get())->getInterface(iid::window));
  p.manager->add(static_cast<IBase*>(wide.get()), "Network", 2, nullptr);
  platform::pumpUntilIdle();
  Rect desktop = workAreaAt(window->getRect().topLeft());
  EXPECT_LE(window->getRect().width(), desktop.width());
  EXPECT_GT(window->getRect().width(), desktop.width() / 2) << "as wide as the screen allows";
  wide->close();
}

TEST_F(DialogWidthsTest, TheTracerouteWindowShowsAllItsColumns) {
  ref_ptr<TracerouteWindow> trace = new TracerouteWindow(p.session, 0);
  expectShown(static_cast<IBase*>(trace.get()), "traceroute");
  Table* table = trace->frame().table();
  ASSERT_TRUE(table && table->getWindow());
  RECT client{};
  GetClientRect(table->getWindow()->getHandle(), &client);
  EXPECT_GE(int(client.right - client.left), table->columns()->totalWidth())
      << "the window opens at " << trace->frame().top()->getWindow()->getRect().width();
  trace->close();
}

}  // namespace dialogwidthstest
