// The files page: the file list of one kind (--kind K, 0 by default) beside a 162 x 122 preview
// of the file named --file NAME, over a monitoring server's stored files (--server as for the
// list panel page). Once the list and the preview have loaded (up to 30 seconds) it prints
//   rect preview L T R B    the preview in the page's pixels
//   row <depth> <name>|<size>   per displayed row, every directory expanded
//   preview image W H L T   the picture's drawn size and place in the preview, or
//   preview font <lines>    the lines of a font file the font manager loaded, or
//   preview <text>          what the preview says instead
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Page.h"
#include "SamplerServer.h"
#include "base/BaseContext.h"
#include "client/files/FileListView.h"
#include "client/files/FileTypes.h"
#include "client/files/FontPreview.h"
#include "client/files/ImagePreview.h"
#include "common/convert/text/NumberText.h"
#include "common/files/FileOperator.h"
#include "common/object/TypeRegistry.h"
#include "common/session/Session.h"
#include "drawing/FontManager.h"
#include "gui/table/Table.h"
#include "gui/table/TableRow.h"
#include "gui/window/WindowManager.h"
#include "message/tests/LoopWait.h"
#include "platform/Loop.h"

namespace {

void say(std::string const& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

struct FilesState : public RefCounted {
  ref_ptr<Session> session;
  ref_ptr<FileOperator> files;
  ref_ptr<FontManager> fonts;
  ref_ptr<WindowManager> windows;
  ref_ptr<FileListView> list;
  ref_ptr<ImagePreview> image;
  ref_ptr<FontPreview> font;
};
FilesState* filesState = nullptr;

File* fileNamed(AMirror* files, std::string const& name) {
  for (BaseObject* o = files->next(nullptr); o; o = files->next(o)) {
    if (std::string(o->name().c_str()) == name)
      return static_cast<File*>(o);
  }
  return nullptr;
}

constexpr int pageWidth = 600;
constexpr int pageHeight = 400;

void setup(sampler::SamplerWidget* root) {
  static BaseContext* context = base ? nullptr : new BaseContext;
  (void)context;
  registerObjectTypes();
  ref_ptr<ServerInfo> info = new ServerInfo;
  if (!sampler::pageServerInfo("files", *info))
    return;
  filesState = new FilesState;
  filesState->addRef();
  FilesState* s = filesState;
  s->session = new Session;
  if (!sampler::loginSession(s->session.get(), *info))
    return;
  Session* session = s->session.get();
  s->files = new FileOperator(session);
  session->setFileOperator(s->files);
  s->fonts = createFontManager(session, s->files);
  session->setFontManager(s->fonts.get());
  s->windows = createWindowManager();
  session->setWindowManager(s->windows);
  AMirror* mirror = s->files->fileMirror();
  if (!mirror || !testing_transport::runUntil([mirror] { return mirror->isFresh(); }, 60)) {
    std::fprintf(stderr, "guisampler: the files did not arrive\n");
    return;
  }
  uint32_t kind = uint32_t(std::strtoul(sampler::pageOption("--kind").c_str(), nullptr, 10));
  s->list = new FileListView(session, root->window(), kind, nullptr);
  IWindow* listWindow = s->list->paneWindow();
  File* file = fileNamed(mirror, sampler::pageOption("--file"));
  bool isFont = file && file->type == filetype::font;
  if (isFont) {
    s->font = createFontPreview(root->window(), session);
    s->font->setFile(file);
  } else {
    s->image = createImagePreview(root->window(), s->files);
    s->image->setFile(file);
  }
  IWindow* previewWindow =
      s->image ? static_cast<IWindow*>(s->image->getWindow()) : static_cast<IWindow*>(s->font->getWindow());
  auto place = [root, listWindow, previewWindow] {
    Rect page = root->window()->getClientRect();
    if (page.isEmpty())
      page = Rect(0, 0, pageWidth, pageHeight);
    listWindow->setRect(nullptr, Rect(0, 0, page.right - 172, page.bottom), 0);
    previewWindow->setRect(nullptr, Rect(page.right - 167, 5, page.right - 5, 127), 0);
  };
  root->onLayout = place;
  place();
  // The picture's size comes first and the helper's rendering later: the page is written once the
  // preview can show the picture, as a person sees it, not its empty face.
  if (s->image)
    (void)testing_transport::runUntil([s] { return !s->image->pending() && !s->image->awaitingRendering(); },
                                      30);
  if (isFont)
    (void)testing_transport::runUntil([s] { return s->fonts->loaded(); }, 10);
  platform::pumpUntilIdle();
  Point topLeft = root->window()->screenToClient(previewWindow->clientToScreen(Point{0, 0}));
  Rect client = previewWindow->getClientRect();
  say("rect preview " + std::to_string(topLeft.x) + " " + std::to_string(topLeft.y) + " " +
      std::to_string(topLeft.x + client.width()) + " " + std::to_string(topLeft.y + client.height()));
  Table* table = s->list->table();
  // The rows as the next paint would load them.
  if (table && table->reloadNeeded())
    table->reload();
  for (int i = 0; table && i < table->displayedCount(); ++i) {
    if (TableRow* row = table->displayedAt(i))
      table->expand(row);
  }
  for (int i = 0; table && i < table->displayedCount(); ++i) {
    TableRow* row = table->displayedAt(i);
    auto* f = row ? static_cast<File*>(row->object.get()) : nullptr;
    if (!f)
      continue;
    std::string name = (kind == filetype::package ? f->packageName : f->name()).c_str();
    say("row " + std::to_string(row->depth()) + " " + name + "|" + formatByteSize(f->size).c_str());
  }
  if (s->image) {
    Rect r = s->image->imageRect();
    if (!r.isEmpty())
      say("preview image " + std::to_string(r.width()) + " " + std::to_string(r.height()) + " " +
          std::to_string(r.left) + " " + std::to_string(r.top));
    else
      say(std::string("preview ") + s->image->statusText().c_str());
  } else if (s->font->hasFace()) {
    std::string lines;
    for (string const& line : FontPreview::sampleLines())
      lines += (lines.empty() ? "" : "|") + std::string(line.c_str());
    say("preview font " + lines);
  } else {
    say("preview No preview");
  }
}

void exit() {
  if (!filesState)
    return;
  if (filesState->windows)
    filesState->windows->closeAll();
  filesState->list = nullptr;
  filesState->image = nullptr;
  filesState->font = nullptr;
  if (filesState->session) {
    filesState->session->setFileOperator(nullptr);
    filesState->session->setFontManager(nullptr);
    filesState->session->disconnect();
    filesState->session->setWindowManager(nullptr);
  }
  filesState->windows = nullptr;
  filesState->release();
  filesState = nullptr;
}

}  // namespace

ZORV_SAMPLER_PAGE({"files", pageWidth, pageHeight, setup, nullptr, exit, true});
