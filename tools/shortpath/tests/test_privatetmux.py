"""The private tmux server of the terminal checks: a session's pane is read back, tmux's own words
come with a failure, and a server that went down while starting gets one more start."""

import os
import shutil
import stat
import sys
import tempfile
import time
import unittest
from unittest import mock

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import privatetmux  # noqa: E402


def wait_for_pane(tmux, text):
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        pane = tmux.run("capture-pane", "-p").stdout
        if text in pane:
            return pane
        time.sleep(0.02)
    return tmux.run("capture-pane", "-p").stdout


@unittest.skipUnless(shutil.which("tmux"), "tmux is missing (packages.txt lists it)")
class PrivateTmuxTest(unittest.TestCase):
    def test_a_session_is_read_back_and_the_folder_goes_with_the_server(self):
        with privatetmux.PrivateTmux("zu-", "set -g status off\n") as tmux:
            tmux.new_session("-x", "40", "-y", "5", "echo private-ready; sleep 60")
            self.assertIn("private-ready", wait_for_pane(tmux, "private-ready"))
            self.assertEqual(tmux.run("show", "-gv", "status").stdout.strip(), "off")
            folder = tmux.folder
        self.assertFalse(os.path.exists(folder))

    def test_a_failure_says_what_tmux_said(self):
        with privatetmux.PrivateTmux("zu-") as tmux:
            tmux.new_session("-s", "one", "sleep 60")
            with self.assertRaisesRegex(privatetmux.TmuxError, "duplicate session: one"):
                tmux.new_session("-s", "one", "sleep 60")

    def test_a_server_that_went_down_while_starting_gets_one_more_start(self):
        # A tmux in front of the real one whose first new-session fails as a server that died
        # while starting does: no session made, no server left, exit status 1.
        bin_dir = tempfile.mkdtemp(prefix="zu-bin-")
        self.addCleanup(shutil.rmtree, bin_dir, True)
        mark = os.path.join(bin_dir, "failed-once")
        fake = os.path.join(bin_dir, "tmux")
        with open(fake, "w") as f:
            f.write('#!/bin/sh\n'
                    'for a in "$@"; do\n'
                    '  if [ "$a" = new-session ] && [ ! -e %s ]; then\n'
                    '    : > %s; echo "server exited unexpectedly" >&2; exit 1\n'
                    '  fi\n'
                    'done\n'
                    'exec %s "$@"\n' % (mark, mark, shutil.which("tmux")))
        os.chmod(fake, stat.S_IRWXU)
        with mock.patch.dict(os.environ, {"PATH": bin_dir + os.pathsep + os.environ["PATH"]}):
            with privatetmux.PrivateTmux("zu-") as tmux:
                tmux.new_session("echo second-start; sleep 60")
                self.assertTrue(os.path.exists(mark))
                self.assertIn("second-start", wait_for_pane(tmux, "second-start"))


if __name__ == "__main__":
    unittest.main()
