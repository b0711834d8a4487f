// Installs the windows of the terminal, traffic monitor, bandwidth test and spectral scan tool
// kinds in the device tool launcher's opener table.
#pragma once

void registerTerminalOpeners();
