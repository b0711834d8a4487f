// Reading "zorv.conf".
#include "client/startup/ProgramSettings.h"

#include <cstdio>

#include "base/Debug.h"
#include "client/startup/CommandLine.h"
#include "common/files/FileTool.h"

namespace {

// The set includes the carriage return, so a file with CRLF line ends reads like one with LF. Text
// made only of blanks gives an empty string.
string trimmed(string const& s) {
  unsigned first = s.find_first_not_of(" \t\r");
  if (first == string::npos)
    return string();
  unsigned last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

}  // namespace

// Starts from the defaults and lets each accepted line overwrite its field, so the last of several
// lines with one name wins. An empty value is stored for a text setting and does not bring its
// default back.
ProgramSettings parseProgramSettings(string const& text, vector<string>& problems) {
  ProgramSettings s;
  unsigned lineNumber = 0;
  unsigned pos = 0;
  while (pos < text.size()) {
    unsigned end = text.find('\n', pos);
    if (end == string::npos)
      end = text.size();
    string line = trimmed(text.substr(pos, end - pos));
    pos = end + 1;
    // Blank and comment lines count too, so the reported number matches the one an editor shows.
    ++lineNumber;
    // A '#' further along belongs to the value: "update-port = 80 # web" hands readPort "80 #
    // web", which it refuses.
    if (line.empty() || line[0] == '#')
      continue;
    char number[16];
    std::snprintf(number, sizeof number, "%u", lineNumber);
    // Only the first '=' splits, so "web-link = a?b=c" keeps the value "a?b=c".
    unsigned eq = line.find('=');
    if (eq == string::npos) {
      // A community written without '=' must not reach the log with the line.
      if (line.find("snmp-community") == 0)
        problems.push_back(string("line ") + number + ": no '=' after snmp-community");
      else
        problems.push_back(string("line ") + number + ": no '=' in \"" + line + "\"");
      continue;
    }
    string name = trimmed(line.substr(0, eq));
    string value = trimmed(line.substr(eq + 1));
    if (name == "update-host") {
      s.updateHost = value;
    } else if (name == "update-port") {
      // readPort writes its result only on success, so a refused port leaves the earlier value
      // standing.
      if (!readPort(value, s.updatePort))
        problems.push_back(string("line ") + number + ": update-port must be 1 to 65535, not \"" + value +
                           "\"");
    } else if (name == "update-key") {
      s.updateKey = value;
    } else if (name == "support-address") {
      s.supportAddress = value;
    } else if (name == "help-link") {
      s.helpLink = value;
    } else if (name == "web-link") {
      s.webLink = value;
    } else if (name == "snmp-community") {
      s.snmpCommunity = value;
    } else if (name == "remote-execute") {
      // The match is exact: "On" is reported and changes nothing.
      if (value == "on" || value == "off")
        s.remoteExecute = value == "on";
      else
        problems.push_back(string("line ") + number + ": remote-execute must be on or off, not \"" + value +
                           "\"");
    } else {
      problems.push_back(string("line ") + number + ": unknown setting \"" + name + "\"");
    }
  }
  return s;
}

ProgramSettings readProgramSettings(string const& path) {
  string text;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    size_t n;
    // A read error ends the loop as the end of the file does, and the text read so far is parsed.
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
      text.append(buffer, unsigned(n));
    std::fclose(f);
  }
  vector<string> problems;
  ProgramSettings s = parseProgramSettings(text, problems);
  for (string const& p : problems)
    debugLog(path + ": " + p);
  return s;
}

ProgramSettings const& programSettings() {
  // Initialised on the first call, so later edits to the file take effect only after a restart.
  static ProgramSettings const settings = readProgramSettings(dataDirectory() + "zorv.conf");
  return settings;
}
