// The registry of settings window factories, keyed by exact type name.
#include "client/object/SettingsWindows.h"

#include "runtime/Map.h"

namespace {

map<string, SettingsWindowFactory>& settingsFactories() {
  static map<string, SettingsWindowFactory>* factories = new map<string, SettingsWindowFactory>;
  return *factories;
}

}  // namespace

void registerSettingsWindow(string const& typeName, SettingsWindowFactory const& factory) {
  if (factory)
    settingsFactories()[typeName] = factory;
  else
    settingsFactories().erase(typeName);
}

SettingsWindowFactory const* findSettingsWindow(string const& typeName) {
  return settingsFactories().get(typeName);
}
