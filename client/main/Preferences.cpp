// The preference records' keys in the views file.
#include "client/main/Preferences.h"

namespace {

// Pairs a views-file key with a pointer to member, so load and save walk one table and cannot
// disagree on a key.
struct PreferenceKey {
  char const* key;
  bool Preferences::*field;
};

// A new switch needs a row here, or it is neither loaded nor saved.
constexpr PreferenceKey preferenceKeys[] = {
    {"prefs-autoConnect", &Preferences::autoConnect},
    {"prefs-autoReconnect", &Preferences::autoReconnect},
    {"prefs-autoUpdate", &Preferences::autoUpdate},
    {"prefs-hideOnMinimize", &Preferences::hideOnMinimize},
    {"prefs-hideTrayIcon", &Preferences::hideTrayIcon},
    {"prefs-statusBar", &Preferences::statusBar},
};

constexpr char showOnStartupKey[] = "welcome-showOnStartup";

}  // namespace

void Preferences::load(OldMessage const& views) {
  for (PreferenceKey const& k : preferenceKeys)
    this->*k.field = views.getBool(k.key, this->*k.field);
}

void Preferences::save(OldMessage& views) const {
  // Writes unchanged switches too, so a default altered later in the class does not override a
  // value already saved.
  for (PreferenceKey const& k : preferenceKeys)
    views.setBool(k.key, this->*k.field);
}

void WelcomeSettings::load(OldMessage const& views) {
  // Without a stored key, a fresh object keeps true.
  showOnStartup = views.getBool(showOnStartupKey, showOnStartup);
}

void WelcomeSettings::save(OldMessage& views) const {
  views.setBool(showOnStartupKey, showOnStartup);
}
