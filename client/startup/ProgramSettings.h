// The program's own settings that no server or views file holds: where updates come from and
// which key signs them, where crash reports go, the help and web links. They are `name = value`
// lines of "zorv.conf" in the data directory; '#' starts a comment line. A missing file gives the
// defaults; unknown names and malformed lines are logged and skipped.
#pragma once

#include <cstdint>

#include "runtime/String.h"
#include "runtime/Vector.h"

struct ProgramSettings {
  string updateHost{"update.velkaris.example"};
  uint16_t updatePort = 80;
  // The public key (PEM) that signs update packages; a relative path is taken from the program
  // directory.
  string updateKey{"data/update-key.pem"};
  string supportAddress{"support@velkaris.example"};
  string helpLink{"https://www.velkaris.example/help/zorv"};
  string webLink{"https://www.velkaris.example/"};
  // Whether the server's notifications may start programs here ("remote-execute = on"); each
  // start is still asked for. Off unless set: whoever can edit notifications on the server would
  // otherwise run programs on every connected operator's machine.
  bool remoteExecute = false;
  // The community a new SNMP profile starts with ("snmp-community"); never logged.
  string snmpCommunity{"quiver"};
};

// Parses the text of a settings file; each refused line adds a message to `problems`.
ProgramSettings parseProgramSettings(string const& text, vector<string>& problems);
// Reads the file at path (a missing file is no problem); problems are logged.
ProgramSettings readProgramSettings(string const& path);

// The settings of the running program, read once from the data directory's "zorv.conf".
ProgramSettings const& programSettings();
