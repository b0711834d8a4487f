// The package menu (see PackageMenu.h). Screen: 80 columns, three columns of entries 26
// characters apart from row 7, the dependency block from row 21, the cursor left on row 25.
#include "installer/console/PackageMenu.h"

#include "installer/console/ConsoleUi.h"
#include "installer/init/Console.h"
#include "installer/init/Tty.h"
#include "installer/package/PackageHeader.h"
#include "installer/package/PackageManager.h"
#include "installer/package/PackageRelations.h"
#include "installer/sys/System.h"

#include <dirent.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace installer {

namespace {

constexpr int kFirstRow = 7;
constexpr int kColumnWidth = 26;
constexpr int kDependsRow = 21;
constexpr int kFinalRow = 25;
const char* const kFixedOrder[] = {"system", "ppp", "dhcp"};

void moveTo(int row, int column) {
  consolePrint("\033[%d;%dH", row, column);
}

bool endsWithUlm(const char* name) {
  const size_t length = strlen(name);
  return length > 3 && strcmp(name + length - 4, ".ulm") == 0;
}

int compareBytes(const string& a, const string& b) {
  const unsigned shorter = a.size() < b.size() ? a.size() : b.size();
  const int order = memcmp(a.data(), b.data(), shorter);
  return order != 0 ? order : int(a.size() > b.size()) - int(a.size() < b.size());
}

// By name; two packages of one name by their file's path, so that the order does not depend on
// the order of the medium's directory.
bool nameBefore(const MenuPackage* a, const MenuPackage* b) {
  const int order = compareBytes(a->name, b->name);
  return order != 0 ? order < 0 : compareBytes(a->path, b->path) < 0;
}

void sortEntries(PackageMenu& menu) {
  std::sort(menu.entries.begin(), menu.entries.end(), nameBefore);
  vector<MenuPackage*> ordered;
  // Every package of a fixed name moves up, not only the first: a second "system" on the medium
  // used to drop out of the menu (and out of memory's bookkeeping) without a word.
  for (const char* name : kFixedOrder) {
    for (MenuPackage* entry : menu.entries)
      if (entry->name == name)
        ordered.push_back(entry);
  }
  for (MenuPackage* entry : menu.entries) {
    bool fixed = false;
    for (const char* name : kFixedOrder)
      fixed = fixed || entry->name == name;
    if (!fixed)
      ordered.push_back(entry);
  }
  menu.entries.swap(ordered);
}

// Marks the entries named in the defpacks file. Words of any length are read whole.
void selectDefaultPackages(PackageMenu& menu, const string& path) {
  FILE* file = fopen(path.c_str(), "r");
  if (!file)
    return;
  string word;
  for (int c = fgetc(file);; c = fgetc(file)) {
    if (c == EOF || isspace(c)) {
      if (!word.empty()) {
        const int index = findPackageIndex(menu, word.c_str());
        if (index >= 0)
          menu.entries[unsigned(index)]->selected = true;
        word.clear();
      }
      if (c == EOF)
        break;
    } else {
      word.push_back(char(c));
    }
  }
  fclose(file);
}

void menuCursorDown(PackageMenu& menu) {
  if (menu.cursor + 1 >= int(menu.entries.size()))
    return;
  ++menu.cursor;
  drawMenuEntry(menu, menu.cursor - 1);
  drawMenuEntry(menu, menu.cursor);
  drawDependsLine(menu);
}

void menuCursorUp(PackageMenu& menu) {
  if (menu.cursor == 0)
    return;
  --menu.cursor;
  drawMenuEntry(menu, menu.cursor + 1);
  drawMenuEntry(menu, menu.cursor);
  drawDependsLine(menu);
}

void moveCursorTo(PackageMenu& menu, int index) {
  const int old = menu.cursor;
  menu.cursor = index;
  drawMenuEntry(menu, old);
  drawMenuEntry(menu, index);
  drawDependsLine(menu);
}

void leaveMenu(TtyState& tty) {
  moveTo(kFinalRow, 0);
  restoreTty(tty);
}

}  // namespace

PackageMenu::~PackageMenu() {
  for (MenuPackage* entry : entries)
    delete entry;
}

int findPackageIndex(const PackageMenu& menu, const char* name) {
  const size_t length = strlen(name);
  for (unsigned i = 0; i < menu.entries.size(); ++i) {
    const string& entryName = menu.entries[i]->name;
    if (entryName.size() == length && memcmp(entryName.data(), name, length) == 0)
      return int(i);
  }
  return -1;
}

bool loadPackageList(PackageMenu& menu, const char* directory) {
  DIR* dir = opendir(directory);
  if (!dir) {
    consoleWrite("FATAL ERROR: No packages found\n");
    return false;
  }
  while (const struct dirent* item = readdir(dir)) {
    if (!endsWithUlm(item->d_name))
      continue;
    MenuPackage* entry = new MenuPackage;
    menu.entries.push_back(entry);
    string path(directory);
    path += "/";
    path += item->d_name;
    if (!loadPackageFile(*entry, path.c_str())) {
      // A file whose header did not read has no name yet: its file name says which it was.
      const string which = entry->name.empty() ? string(item->d_name) : entry->nameVersion();
      consolePrint("FATAL ERROR: Bad package %s\n", which.c_str());
      closedir(dir);
      return false;
    }
  }
  closedir(dir);
  if (menu.entries.empty()) {
    consoleWrite("FATAL ERROR: No packages found\n");
    return false;
  }
  sortEntries(menu);
  string defaults(directory);
  defaults += "/defpacks";
  selectDefaultPackages(menu, defaults);
  return true;
}

void drawMenuEntry(const PackageMenu& menu, int index) {
  const MenuPackage& entry = *menu.entries[unsigned(index)];
  moveTo(index % menu.rows + kFirstRow, index / menu.rows * kColumnWidth);
  consoleWrite(" ");
  const bool current = index == menu.cursor;
  if (current)
    setTextAttributes(2);
  consolePrint(" [%c] %s ", entry.selected ? 'X' : ' ', entry.name.c_str());
  if (current)
    setTextAttributes(0);
}

void drawDependsLine(const PackageMenu& menu) {
  // Everything from the block's first row to the end of the screen goes: a description that
  // wrapped past the block's three rows used to stay under the next entry's and the prompts.
  moveTo(kDependsRow, 0);
  consoleWrite("\033[J");
  const MenuPackage& entry = *menu.entries[unsigned(menu.cursor)];
  string line(entry.name);
  line += " (depends on ";
  if (entry.depends.empty())
    line += "nothing";
  for (unsigned i = 0; i < entry.depends.size(); ++i) {
    if (i > 0)
      line += ", ";
    line += entry.depends[i].name;
  }
  line += "):";
  printCentered(line.data(), line.size(), false);
  printWrapped(entry.description.c_str());
}

void redrawMenu(const PackageMenu& menu) {
  for (unsigned i = 0; i < menu.entries.size(); ++i)
    drawMenuEntry(menu, int(i));
}

void selectMinimumPackages(PackageMenu& menu) {
  for (MenuPackage* entry : menu.entries)
    entry->selected = entry->name == "system";
  redrawMenu(menu);
}

void togglePackage(PackageMenu& menu, int index) {
  MenuPackage& entry = *menu.entries[unsigned(index)];
  if (entry.selected) {
    if (entry.name == "system")
      return;
    entry.selected = false;
    // One level only: what depends on the dependents is left as it is.
    for (MenuPackage* other : menu.entries)
      if (other != &entry && dependsOn(*other, entry))
        other->selected = false;
    return;
  }
  entry.selected = true;
  for (const PackageEntry& dependency : entry.depends) {
    const int other = findPackageIndex(menu, dependency.name.c_str());
    if (other >= 0 && !menu.entries[unsigned(other)]->selected)
      togglePackage(menu, other);
  }
}

bool packageMenu(PackageMenu& menu) {
  const int count = int(menu.entries.size());
  if (count == 0)
    return false;
  menu.rows = (count + 2) / 3;
  if (menu.cursor < 0 || menu.cursor >= count)
    menu.cursor = 0;
  TtyState tty;
  setRawTty(tty);
  consoleWrite("\033[2J\033[H");
  consoleWrite("\033[?25l");
  setTextAttributes(8);
  const char* title = "Welcome to Velkaris Router Software installation\n";
  for (const char* line = title;;) {
    const char* end = strchr(line, '\n');
    if (!end) {
      printCentered(line, strlen(line), true);
      break;
    }
    printCentered(line, size_t(end - line), true);
    line = end + 1;
  }
  setTextAttributes(0);
  printWrapped(
      "Move around menu using 'p' and 'n' or arrow keys, select with 'spacebar'. Select all with 'a', "
      "minimum "
      "with 'm'. Press 'i' to install locally or 'q' to cancel and reboot.");
  redrawMenu(menu);
  selectMinimumPackages(menu);
  drawDependsLine(menu);

  char key;
  while (readKey(key)) {
    if (key == '\033') {
      if (!readKey(key))
        break;
      if (key == '[') {
        if (!readKey(key))
          break;
        if (key == 'A') {
          menuCursorUp(menu);
        } else if (key == 'B') {
          menuCursorDown(menu);
        } else if (key == 'C') {
          if (menu.cursor + menu.rows < count)
            moveCursorTo(menu, menu.cursor + menu.rows);
        } else if (key == 'D') {
          if (menu.cursor >= menu.rows)
            moveCursorTo(menu, menu.cursor - menu.rows);
        }
        continue;
      }
      // Any other character after ESC counts as an ordinary key.
    }
    switch (tolower(static_cast<unsigned char>(key))) {
      case 'p':
        menuCursorUp(menu);
        break;
      case 'n':
        menuCursorDown(menu);
        break;
      case 'a':
        for (MenuPackage* entry : menu.entries)
          entry->selected = true;
        redrawMenu(menu);
        break;
      case 'm':
        selectMinimumPackages(menu);
        break;
      case ' ':
        togglePackage(menu, menu.cursor);
        redrawMenu(menu);
        break;
      case 'i':
        leaveMenu(tty);
        return true;
      case 'q':
        leaveMenu(tty);
        return false;
      default:
        break;
    }
  }
  // The console closed under the menu: nothing was chosen.
  leaveMenu(tty);
  return false;
}

void collectSelectedPackages(PackageMenu& menu, PackageManager& manager, vector<Package*>& out) {
  vector<Package*> selected;
  for (MenuPackage* entry : menu.entries)
    if (entry->selected)
      selected.push_back(entry);
  manager.orderPackages(selected, false, true);
  out.swap(selected);
}

}  // namespace installer
