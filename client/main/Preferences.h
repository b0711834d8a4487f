// The main window's two small records kept in the views file: the six switches of the
// preferences dialog, and whether the welcome page is shown at start-up. Forms bind to their
// fields, so they are counted objects.
#pragma once

#include "base/OldMessage.h"
#include "base/RefCounted.h"

class Preferences : public RefCounted {
 public:
  // "prefs-<name>" in the views file, current values as defaults.
  void load(OldMessage const& views);
  void save(OldMessage& views) const;

  bool autoConnect = true;
  bool autoReconnect = true;
  bool autoUpdate = true;
  bool hideOnMinimize = true;
  bool hideTrayIcon = false;
  bool statusBar = true;

 protected:
  ~Preferences() override = default;
};

class WelcomeSettings : public RefCounted {
 public:
  void load(OldMessage const& views);
  void save(OldMessage& views) const;

  bool showOnStartup = true;

 protected:
  ~WelcomeSettings() override = default;
};
