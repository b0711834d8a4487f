// The transfer page: drag and drop between two frames and the clipboard's type watcher. The
// captioned frames "source" at (100, 100) and "target" at (400, 100) each hold a 200x100 canvas
// of five rows that offers the row under the pointer ("row <n>") and accepts copies. It prints
//   drop <frame> <text> effect <e> onSource <0|1>     when a canvas takes a drop
//   drag cancelled                                     when a drag ends without one
//   clipboard type=<name>                              on each clipboard change
// Closing either frame ends the run. The check drags a row from one frame to the other on the
// headless display.
#include <cstdio>
#include <cstring>

#include "Page.h"
#include "base/BaseContext.h"
#include "base/MemberListener.h"
#include "base/Subscription.h"
#include "gui/transfer/ClipboardTypeWatcher.h"
#include "gui/transfer/DataTransfer.h"
#include "gui/window/WindowClasses.h"
#include "platform/Input.h"
#include "platform/Loop.h"

namespace {

constexpr int rowHeight = 20;
std::string lastDrop;
constexpr DWORD frameStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;

void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

std::string textIn(IDataObject* data) {
  FORMATETC f{CLIPFORMAT(CF_TEXT), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM m{};
  if (data->GetData(&f, &m) != S_OK)
    return std::string();
  std::string text;
  if (auto bytes = static_cast<const char*>(GlobalLock(m.hGlobal))) {
    text.assign(bytes, strnlen(bytes, GlobalSize(m.hGlobal)));
    GlobalUnlock(m.hGlobal);
  }
  ReleaseStgMedium(&m);
  return text;
}

class Canvas;

// The canvas as a drag source: the row pressed on.
class CanvasSource final : public RefCountedAs<IDragSource> {
 public:
  explicit CanvasSource(Canvas* canvas) : canvas_(canvas) {}
  bool prepareData(IBase* window, IDataObject* data) override;
  bool confirmTransfer(IDataObject*) override { return true; }
  void dataReleased() override {}

 private:
  Canvas* canvas_;
};

// The canvas as a drop target: copies only.
class CanvasDrop final : public RefCountedAs<IDropHandler> {
 public:
  explicit CanvasDrop(std::string frame) : frame_(std::move(frame)) {}
  DWORD query(IBase*, IDataObject* data, Point*) override {
    return hasDataFormat(data, CF_TEXT) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
  }
  bool drop(IBase*, IDataObject* data, Point*) override {
    lastDrop = "drop " + frame_ + " " + textIn(data) + " effect " + std::to_string(DROPEFFECT_COPY) +
               " onSource " + (isDropOnSourceWindow(data) ? "1" : "0");
    say(lastDrop);
    return true;
  }
  void leave(IBase*, IDataObject*) override {}

 private:
  std::string frame_;
};

class Canvas final : public sampler::SamplerWidget {
 public:
  explicit Canvas(std::string frame) : SamplerWidget(frame + " canvas"), frame_(std::move(frame)) {
    source_ = new CanvasSource(this);
    drop_ = new CanvasDrop(frame_);
  }
  bool onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    if (msg == WM_LBUTTONDOWN) {
      pressed_ = Point::fromLParam(lParam);
      armed_ = true;
      // The moves that make it a drag come here wherever the pointer goes.
      window()->setCapture();
    } else if (msg == WM_LBUTTONUP) {
      armed_ = false;
      window()->releaseCapture();
    } else if (msg == WM_MOUSEMOVE && armed_ && (wParam & MK_LBUTTON)) {
      Point p = Point::fromLParam(lParam);
      if (std::abs(p.x - pressed_.x) > GetSystemMetrics(SM_CXDRAG) ||
          std::abs(p.y - pressed_.y) > GetSystemMetrics(SM_CYDRAG)) {
        armed_ = false;
        window()->releaseCapture();
        ref_ptr<Canvas> hold(this);
        if (!startDrag(this, source_.get(), &pressed_))
          say("drag cancelled");
      }
    }
    return SamplerWidget::onMessage(msg, wParam, lParam, result);
  }
  std::string offered() const { return "row " + std::to_string(pressed_.y / rowHeight + 1); }
  IDropHandler* dropHandler() const { return drop_.get(); }

 private:
  std::string frame_;
  ref_ptr<CanvasSource> source_;
  ref_ptr<CanvasDrop> drop_;
  Point pressed_;
  bool armed_ = false;
};

bool CanvasSource::prepareData(IBase* window, IDataObject* data) {
  std::string text = canvas_->offered();
  return setDataBytes(data, CF_TEXT, text.c_str(), unsigned(text.size() + 1));
}

struct Frame {
  sampler::SamplerWidget* frame = nullptr;
  Canvas* canvas = nullptr;
};
Frame frames[2];

class ClipboardLines final : public RefCounted {
 public:
  void onChange(IEvent*) {
    say("clipboard type=" + std::string(getClipboardTypeWatcher()->getTypeName().c_str()));
  }
};
ref_ptr<Subscription> clipboardLines;

void paintRows(HDC dc, Rect const& r) {
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  FillRect(dc, r.asRECT(), white);
  DeleteObject(white);
  SetBkMode(dc, TRANSPARENT);
  for (int row = 0; row * rowHeight < r.height(); ++row) {
    std::u16string text = u"row " + std::u16string(1, char16_t(u'1' + row));
    TextOutW(dc, 4, row * rowHeight + 3, text.c_str(), int(text.size()));
  }
}

Frame makeFrame(const char* name, int x) {
  Frame f;
  f.frame = sampler::makeWidget(name);
  f.frame->topLevel = true;
  // Both frames share the class: the second registration finds it there.
  bool registered = registerWindowClass("guisampler_transfer", CS_HREDRAW | CS_VREDRAW, true,
                                        COLOR_BTNFACE + 1, nullptr, 0, 0) ||
                    GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  if (!registered || !f.frame->createOfClass(nullptr, "guisampler_transfer", name, frameStyle))
    return f;
  f.canvas = new Canvas(name);
  f.canvas->addRef();  // kept for the run
  f.canvas->createCanvas(f.frame->window(), WS_CHILD | WS_VISIBLE);
  f.canvas->paint = paintRows;
  Canvas* canvas = f.canvas;
  sampler::SamplerWidget* frame = f.frame;
  f.frame->onLayout = [frame, canvas] {
    canvas->window()->setRect(nullptr, frame->window()->getClientRect(), 0);
  };
  // Closing either frame ends the run.
  f.frame->onDestroyMessage = [] { PostQuitMessage(0); };
  Point size = f.frame->window()->clientToWindowSize(Point{200, 100});
  f.frame->preferred = size;
  f.frame->window()->setRect(nullptr, Rect(Point{x, 100}, size), SWP_NOACTIVATE);
  registerDropTarget(f.canvas, f.canvas->dropHandler());
  f.frame->window()->show(true);
  return f;
}

void setup(sampler::SamplerWidget* root) {
  // The clipboard follows changes through the shared message window of the base context.
  static BaseContext* context = base ? nullptr : new BaseContext;
  (void)context;
  frames[0] = makeFrame("source", 100);
  frames[1] = makeFrame("target", 400);
  // The watcher subscribes first, so each line comes after its refresh.
  getClipboardTypeWatcher();
  static ref_ptr<ClipboardLines> lines = new ClipboardLines;
  clipboardLines =
      subscribe(getClipboard()->changeEvent(), makeListener(lines.get(), &ClipboardLines::onChange));
}

// A drag of the second row from the source onto the target, as a user's hand would make it.
bool check(HWND, std::string* why) {
  if (!frames[0].canvas || !frames[1].canvas) {
    *why = "the frames could not be made";
    return false;
  }
  POINT from{10, 30}, to{50, 50};
  ClientToScreen(frames[0].canvas->window()->getHandle(), &from);
  ClientToScreen(frames[1].canvas->window()->getHandle(), &to);
  platform::inputPointerMove(from);
  platform::inputButton(0, true);
  for (int i = 1; i <= 8; ++i)
    platform::inputPointerMove(POINT{from.x + (to.x - from.x) * i / 8, from.y + (to.y - from.y) * i / 8});
  platform::inputButton(0, false);
  platform::pumpUntilIdle();
  if (lastDrop != "drop target row 2 effect 1 onSource 0") {
    *why = "the drag ended with \"" + lastDrop + "\"";
    return false;
  }
  return true;
}

void exit() {
  clipboardLines = nullptr;
}

}  // namespace

ZORV_SAMPLER_PAGE({"transfer", 200, 60, setup, check, exit});
