// The launcher's openers of the terminal, remote connection, traffic monitor, bandwidth test and
// spectral scan tool kinds.
#include "client/tools/TerminalOpeners.h"

#include "client/tools/ConnectionDialog.h"
#include "client/tools/DeviceTools.h"
#include "client/tools/KorbuWindow.h"
#include "client/tools/SpectralScanWindow.h"
#include "client/tools/TerminalWindow.h"
#include "client/tools/TorchWindow.h"

void registerTerminalOpeners() {
  // The console terminal: no address, and the device's own user name and password.
  [[maybe_unused]] tools::ToolOpener before =
      tools::setToolOpener(tools::toolTerminal, [](Session* session, tools::ToolTarget const& target) {
        openTerminal(session, target.device, terminalConsole, string(), string(), string());
      });
  before = tools::setToolOpener(tools::toolRemote, [](Session* session, tools::ToolTarget const& target) {
    openRemoteConnection(session, target.device);
  });
  // The launcher's traffic monitor names no interface: the window waits for Start.
  before = tools::setToolOpener(tools::toolTorch, [](Session* session, tools::ToolTarget const& target) {
    openTorch(session, target.device, BaseObject::noId);
  });
  // The bandwidth test waits for the user to choose the device to test against.
  before =
      tools::setToolOpener(tools::toolBandwidthTest, [](Session* session, tools::ToolTarget const& target) {
        openKorbu(session, target.device, BaseObject::noId);
      });
  // A new spectral scan window on every call; it names no interface and waits for Start.
  before =
      tools::setToolOpener(tools::toolSpectralScan, [](Session* session, tools::ToolTarget const& target) {
        openSpectralScan(session, target.device, BaseObject::noId);
      });
}
