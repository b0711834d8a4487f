// The spectral scan part of the tools page (kind 10): the options applied to the window the
// launcher opened, the run for --seconds, and the lines printed of its history and pictures.
#pragma once

#include <functional>
#include <string>

class DeviceFields;
class Session;
class WindowManager;

void runSpectralScanTool(Session* session, WindowManager* windows, DeviceFields* device, int seconds,
                         std::function<void(std::string const&)> const& say);
