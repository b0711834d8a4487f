"""The suite's helpers that make Unix sockets, run from a checkout 200 characters deep with a
temporary folder (TMPDIR) as deep: each still makes its socket and works, in a short folder that
is gone afterwards. A helper that put its socket under the checkout, the build folder or a long
TMPDIR fails here with "File name too long" instead of in a CI run from a deep clone."""

import contextlib
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import unittest
from unittest import mock

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = os.path.dirname(os.path.dirname(HERE))
ROOT = os.path.dirname(TOOLS)
for folder in ("shortpath", "guisampler", "pkgtool", "qemu"):
    sys.path.insert(0, os.path.join(TOOLS, folder))
sys.path.insert(0, os.path.join(ROOT, "installer", "tests", "qemu"))
import shortpath  # noqa: E402
import bootcode_test  # noqa: E402
import menu_tmux_test  # noqa: E402
import terminal_check  # noqa: E402
import tools_check  # noqa: E402

DEPTH = 200
SOCKET_PATH_MAX = 107


def deep_folder(base):
    """A folder below base whose path is at least DEPTH characters long."""
    path = base
    while len(path) < DEPTH:
        path = os.path.join(path, "deep-checkout-folder-%d" % len(path))
    os.makedirs(path)
    return path


def bind_unix(path):
    """Binds and closes a Unix socket at path (fails as the helpers' users would)."""
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    try:
        s.bind(path)
    finally:
        s.close()
    os.unlink(path)


@unittest.skipUnless(shutil.which("tmux"), "tmux is missing (packages.txt lists it)")
class DeepCheckout(unittest.TestCase):
    def setUp(self):
        self.base = tempfile.mkdtemp(prefix="zdeep-")
        self.addCleanup(shutil.rmtree, self.base, True)
        self.deep = deep_folder(self.base)
        self.tmpdir = deep_folder(os.path.join(self.base, "tmp"))
        self.assertGreaterEqual(len(self.deep), DEPTH)
        stack = contextlib.ExitStack()
        self.addCleanup(stack.close)
        # The working folder and TMPDIR of a CI run from a deep clone.
        old_cwd = os.getcwd()
        os.chdir(self.deep)
        stack.callback(os.chdir, old_cwd)
        old_tmp = os.environ.get("TMPDIR")
        os.environ["TMPDIR"] = self.tmpdir
        tempfile.tempdir = None
        stack.callback(self.restore_tmpdir, old_tmp)
        # Every folder the helpers make, wherever they took short_dir from.
        self.made = []
        original = shortpath.short_dir

        def recording(prefix="zs-"):
            folder = original(prefix)
            self.made.append(folder)
            return folder
        for module in [shortpath] + [sys.modules[m] for m in ("terminal_check", "menu_tmux_test")]:
            if hasattr(module, "short_dir"):
                stack.enter_context(mock.patch.object(module, "short_dir", recording))

    @staticmethod
    def restore_tmpdir(old):
        if old is None:
            os.environ.pop("TMPDIR", None)
        else:
            os.environ["TMPDIR"] = old
        tempfile.tempdir = None

    def assert_short(self, folder):
        self.assertLessEqual(len(os.path.join(folder, "s" * 16)), SOCKET_PATH_MAX // 2, folder)
        self.assertEqual(os.stat(folder).st_mode & 0o777, 0o700, folder)

    def assert_made_and_removed(self, count=1):
        """The helper made its socket folder(s) by short_dir, short ones, and removed them."""
        self.assertEqual(len(self.made), count, self.made)
        for folder in self.made:
            self.assertLessEqual(len(folder), shortpath.LONGEST_BASE + 16, folder)
            self.assertFalse(os.path.exists(folder), folder)

    def test_short_folder(self):
        with shortpath.short_folder("zs-") as folder:
            self.assert_short(folder)
            bind_unix(os.path.join(folder, "socket"))
        self.assertFalse(os.path.exists(folder))
        self.assert_made_and_removed()

    def test_sampler_console_under_tmux(self):
        rows = tools_check.console_in_tmux(os.path.join(TOOLS, "testpeer"), self.deep, "deep hello")
        self.assertIsNotNone(rows)
        self.assertIn("echo: deep hello", rows)
        self.assert_made_and_removed()

    def test_sampler_terminal_reference(self):
        feed = os.path.join(self.deep, "feed.vt")
        with open(feed, "wb") as f:
            f.write(b"deep\r\nchecked")
        rows, cursor = terminal_check.tmux_screen(feed)
        self.assertEqual(rows[:2], ["deep", "checked"])
        self.assertEqual(cursor, (1, 7))
        self.assert_made_and_removed()

    def test_package_menu_tmux(self):
        tmux = menu_tmux_test.Tmux()
        try:
            self.assert_short(tmux.folder)
            tmux.new_session("-s", "menu", "-x", "80", "-y", "25", "echo deep-ready; sleep 60")
            self.assertIn("deep-ready", tmux.wait_for_text("deep-ready"))
        finally:
            tmux.close()
        self.assert_made_and_removed()

    def test_qemu_monitor_socket(self):
        monitor = bootcode_test.Monitor()
        try:
            self.assert_short(monitor.folder)
            # qemu's side: a client connects to the monitor's listening socket.
            with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as client:
                client.connect(monitor.path)
        finally:
            monitor.close()
        self.assert_made_and_removed()


if __name__ == "__main__":
    unittest.main()
