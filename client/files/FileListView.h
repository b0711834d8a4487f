// The server's stored files: the file list of one kind as a tree of directories, the package
// list, the registered "Files" view and the top-level windows that list one kind of file.
#pragma once

#include <cstdint>

#include "base/RefPtr.h"
#include "base/Timer.h"
#include "client/files/FileKindFilter.h"
#include "client/panel/ListPanel.h"
#include "client/views/TabbedObjectView.h"

class IObjectFilter;
class ObjectList;

class FileListView : public ListPanel {
 public:
  // Kind 0 lists every file but compressed and executable ones, with a type selector; another
  // kind lists the files of that type and the directories that hold one. The extra filter, when
  // given, narrows either further.
  FileListView(Session* session, IBase* parent, uint32_t kind, IObjectFilter* extraFilter);
  string getTitle() override { return "Files"; }
  uint32_t featureFlags() override { return 76; }
  uint32_t kind() const { return kind_; }

 protected:
  ~FileListView() override;
  // The package list adds its columns before the notes.
  FileListView(Session* session, IBase* parent, uint32_t kind, IObjectFilter* extraFilter, bool withNotes);

 private:
  void build(uint32_t kind, IObjectFilter* extraFilter, bool withNotes);
  // After a change of the files: the filters again when the directories kept changed.
  void onFilesChanged();

  uint32_t kind_;
  ref_ptr<FileKindFilter> kindFilter_;
  ref_ptr<IBase> filesSubscription_;
  ref_ptr<Timer> refilter_;
};

class PackageFileListView final : public FileListView {
 public:
  PackageFileListView(Session* session, IBase* parent);
  string getTitle() override { return "Packages"; }
};

class FileView final : public TabbedObjectView {
 public:
  FileView(Session* session, IBase* parent, ObjectList* collection);
  string getTitle() override { return "Files"; }
};

// "Images" 1, "Sounds" 2, "Certificates" 3, "Packages" 6, "Fonts" 12, "Files" otherwise.
char const* filesWindowTitle(uint32_t kind);
// The top-level window of one kind's list under the owner, registered with the session's window
// manager as `name`, id 0; one already open is raised instead. Null without a window manager.
IBase* openFilesView(Session* session, IBase* owner, uint32_t kind, char const* name);
// The openers: "images" (kind 1), "sounds" (kind 2), "fonts" (kind 12), under the top window.
void openImagesView(Session* session);
void openSoundsView(Session* session);
void openFontsView(Session* session);
// Installs openFontsView behind the font field's "Fonts" unless an opener is installed already
// (a test's stays).
void installFontStoreOpener();
