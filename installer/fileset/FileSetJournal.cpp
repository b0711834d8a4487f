// The journal form of a file set: printing, saving and loading it.
#include "installer/fileset/FileSet.h"

#include <cstdio>

namespace {

void journalLine(const string& path, const FileAction& action, string& out) {
  if (action.code == FILE_DELETE) {
    out += "U ";
    out += path;
  } else {
    out += action.code == FILE_SYMLINK ? "L " : "M ";
    out += path;
    out += " ";
    out += action.text;
  }
  out += "\n";
}

// Whether a path or text comes back from the journal as it went in: the loader splits lines at
// spaces, so a space would cut it and a line end would start another entry (an injected
// deletion, say). An empty text leaves a line with too few words.
bool fitsJournal(const string& word) {
  if (word.empty())
    return false;
  for (char c : word)
    if (c == ' ' || c == '\n')
      return false;
  return true;
}

// The line's words split at spaces (runs of spaces count as one separator).
void splitWords(const string& line, vector<string>& words) {
  words.clear();
  unsigned i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ')
      ++i;
    const unsigned start = i;
    while (i < line.size() && line[i] != ' ')
      ++i;
    if (i > start)
      words.push_back(string(line.data() + start, i - start));
  }
}

}  // namespace

void printFileSet(const FileSet& set, ostream& out) {
  string text;
  for (const auto& entry : set.entries)
    journalLine(entry.key, entry.value, text);
  out << text;
  out.flush();
}

bool saveJournal(const FileSet& set, const char* path) {
  // A set the journal cannot carry is refused before the old journal is touched: a journal
  // that loads as another set would carry out changes nobody asked for.
  for (const auto& entry : set.entries)
    if (!fitsJournal(entry.key) || (entry.value.code != FILE_DELETE && !fitsJournal(entry.value.text)))
      return false;
  FILE* file = fopen(path, "w");
  if (!file)
    return false;
  string text;
  for (const auto& entry : set.entries)
    journalLine(entry.key, entry.value, text);
  const bool written = fwrite(text.data(), 1, text.size(), file) == text.size();
  return fclose(file) == 0 && written;
}

bool loadJournal(FileSet& set, const char* path) {
  FILE* file = fopen(path, "r");
  if (!file)
    return false;
  string line;
  vector<string> words;
  bool ok = true;
  for (bool more = true; more;) {
    line.clear();
    int c;
    while ((c = fgetc(file)) != EOF && c != '\n')
      line.push_back(char(c));
    if (c == EOF && line.empty())
      break;
    more = c != EOF;
    splitWords(line, words);
    if (words.empty())
      break;  // an empty line ends the journal
    const string& kind = words[0];
    if (kind == "U") {
      if (words.size() < 2) {
        ok = false;
        break;
      }
      putAction(set, words[1], FileAction{FILE_DELETE, string()});
    } else if (kind == "L" || kind == "M") {
      if (words.size() < 3) {
        ok = false;
        break;
      }
      putAction(set, words[1], FileAction{kind == "L" ? FILE_SYMLINK : FILE_MOVE, words[2]});
    }
  }
  fclose(file);
  return ok;
}
