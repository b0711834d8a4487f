// The file lists, the tabbed "Files" view and the windows of one kind.
#include "client/files/FileListView.h"

#include "base/RefCountedAs.h"
#include "client/files/FileKindFilter.h"
#include "client/files/FileTypes.h"
#include "client/object/ObjectTable.h"
#include "common/convert/NumberConvertors.h"
#include "common/filter/ObjectFilter.h"
#include "common/object/gen/TypeClasses.h"
#include "common/session/Session.h"
#include "gui/table/ColumnFactories.h"
#include "gui/table/Table.h"
#include "gui/view/FontField.h"
#include "gui/window/TopWindow.h"
#include "gui/window/TopWindowFrame.h"
#include "gui/window/WindowManager.h"

namespace {

// Builds lists over the session's File mirror, with filters and columns chosen by kind, and shows
// them as tabs of the "Files" view or in windows of their own. A list of a nonzero kind rests on a
// FileKindFilter: when the mirror reports a change, a zero-delay timer asks that filter whether
// its directories differ, and only then are the table's filters applied again. openFilesView()
// first tries to raise a window registered under the name and builds one only if that fails; the
// image, sound and font openers all go through it.
AMirror* filesOf(Session* session) {
  return session ? session->getMirror<File>() : nullptr;
}

// Gives the list the focus whenever its window is activated; added to the window's focus event,
// which holds it until the window goes.
class FocusForwarder final : public RefCountedAs<EventListener> {
 public:
  explicit FocusForwarder(Table* table) : table_(table) {}
  void* getInterface(uint32_t) override { return nullptr; }
  void onEvent(IEvent*) override {
    if (IWindow* w = table_->getWindow())
      w->setFocus();
  }

 private:
  ref_ptr<Table> table_;
};

}  // namespace

// A package list made through this constructor gets no notes column; PackageFileListView adds its
// own after its extra columns.
FileListView::FileListView(Session* session, IBase* parent, uint32_t kind, IObjectFilter* extraFilter)
    : FileListView(session, parent, kind, extraFilter, kind != filetype::package) {}

FileListView::FileListView(Session* session, IBase* parent, uint32_t kind, IObjectFilter* extraFilter,
                           bool withNotes)
    : ListPanel(parent, session, filesOf(session), nullptr), kind_(kind) {
  build(kind, extraFilter, withNotes);
}

void FileListView::build(uint32_t kind, IObjectFilter* extraFilter, bool withNotes) {
  ref_ptr<IObjectFilter> keep = extraFilter;  // a count-0 filter lives through the build
  AMirror* files = collection();
  if (files && objectTable())
    objectTable()->setSource(new FileIconEnum(files, true));
  ref_ptr<IObjectFilter> base;
  if (kind == 0) {
    MemberAccess type = memberAccess<&File::type>();
    base = filterAnd(filterNot(filterEquals(type, filetype::compressed)),
                     filterNot(filterEquals(type, filetype::executable)));
  } else {
    // The filter subscribes to the files itself, and that subscription marks it stale. The list's
    // own subscription below only schedules a refresh, so by the time the timer asks, the filter
    // has heard of the change whichever callback ran first.
    kindFilter_ = new FileKindFilter(files, kind);
    base = kindFilter_.get();
    if (files)
      filesSubscription_ = files->subscribe([this](unsigned, BaseObject*) { onFilesChanged(); });
  }
  // Records the directories kept now as the baseline, so that the first change is compared with
  // them and not with an empty list. The answer is of no use here, as the filter is not set yet.
  if (kindFilter_)
    (void)kindFilter_->refresh();
  if (extraFilter)
    base = filterAnd(base, extraFilter);
  setFilter(base);
  addStandardActions();
  // Only the mixed list needs the type selector and the type column; elsewhere the kind already
  // fixes the type of all rows but the directories.
  if (kind == 0)
    addFilter("Type", memberAccess<&File::type>(), createFileTypeChoices(), false);
  if (kind == filetype::package)
    addColumn(createTextColumn(memberAccess<&File::packageName>()), "Name", 150, true, false);
  else
    addColumn(createTextColumn(&BaseObject::nameMember), "Name", 150, true, false);
  if (kind == 0)
    addColumn(createEnumColumn(memberAccess<&File::type>(), getMapEntryEnum(fileTypeNames)), "Type", 80, true,
              false);
  addColumn(createFieldColumn(memberAccess<&File::size>(), newByteSizeConvertor(), nullptr, false), "Size",
            80, true, false);
  if (Table* t = table())
    t->setPreferredWidth(250);
  if (withNotes)
    addNotesColumn();
}

FileListView::~FileListView() {
  // Both callbacks capture this. The subscription goes first so that no change can start another
  // timer after the pending one is dropped.
  filesSubscription_ = nullptr;
  refilter_ = nullptr;
}

void FileListView::onFilesChanged() {
  // One look after a burst of changes, once the list has taken them.
  if (refilter_)
    return;
  refilter_ = new Timer(0, [this] {
    // Keeps the timer alive while its own callback runs, since clearing refilter_ could otherwise
    // release the last reference. Clearing it first lets a change that arrives during the refresh
    // schedule another look.
    ref_ptr<Timer> done = refilter_;
    refilter_ = nullptr;
    if (kindFilter_ && kindFilter_->refresh() && objectTable())
      objectTable()->applyFilters();
  });
}

PackageFileListView::PackageFileListView(Session* session, IBase* parent)
    : FileListView(session, parent, filetype::package, nullptr, false) {
  addColumn(createTextColumn(memberAccess<&File::packageVersion>()), "Version", 70, true, false);
  addColumn(createTextColumn(memberAccess<&File::packageArch>()), "Architecture", 70, true, false);
  addNotesColumn();
}

FileView::FileView(Session* session, IBase* parent, ObjectList*) : TabbedObjectView(parent) {
  IBase* host = tabHost();
  addTab("All", new FileListView(session, host, 0, nullptr));
  addTab("Packages", new PackageFileListView(session, host));
}

char const* filesWindowTitle(uint32_t kind) {
  switch (kind) {
    case 1:
      return "Images";
    case 2:
      return "Sounds";
    case 3:
      return "Certificates";
    case 6:
      return "Packages";
    case 12:
      return "Fonts";
    default:
      return "Files";
  }
}

IBase* openFilesView(Session* session, IBase* owner, uint32_t kind, char const* name) {
  auto* manager = session ? static_cast<WindowManager*>(session->windowManager()) : nullptr;
  if (!manager)
    return nullptr;
  // Name and id 0 together are the key, so a second request under the same name gets the existing
  // window, whatever kind it passes.
  if (manager->raise(name, 0, true))
    return static_cast<IBase*>(manager->find(name, 0));
  ref_ptr<TopWindow> frame =
      createTopWindow(owner, filesWindowTitle(kind), nullptr, 0, 0, true, Point{300, 400});
  if (!frame)
    return nullptr;
  ref_ptr<FileListView> list = new FileListView(session, frame->getWindow(), kind, nullptr);
  frame->setCenter(static_cast<IPanel*>(list.get()));
  // Activating the window focuses the list.
  if (Table* table = list->table()) {
    frame->getWindow()->setFocusEvent()->addListener(new FocusForwarder(table));
  }
  // Registered only once the frame is complete; a frame that could not be created returns above
  // and leaves the name free for another try.
  manager->add(frame, name, 0, frame.get());
  return frame;
}

void openImagesView(Session* session) {
  (void)openFilesView(session, getTopWindow(), filetype::image, "images");
}

void openSoundsView(Session* session) {
  (void)openFilesView(session, getTopWindow(), filetype::sound, "sounds");
}

void openFontsView(Session* session) {
  (void)openFilesView(session, getTopWindow(), filetype::font, "fonts");
}

void installFontStoreOpener() {
  // The setter returns the opener it replaced, so ours goes in first and an earlier one, if there
  // was any, is put straight back.
  if (FontField::FontStoreOpener before = FontField::setFontStoreOpener(&openFontsView))
    FontField::setFontStoreOpener(before);
}
