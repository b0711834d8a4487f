// Installs the windows of the terminal tool kinds in the device tool launcher's opener table.
#pragma once

void registerTerminalOpeners();
