"""A private tmux server for the checks that read a terminal program as a person sees it.

Its socket lies in a short folder of its own (shortpath), so a deep checkout or TMPDIR does not
pass the length a Unix socket's path may hold, and no other tmux server is touched. close() ends
the server and removes the folder.
"""
import os
import shutil
import subprocess

import shortpath


class TmuxError(RuntimeError):
    pass


class PrivateTmux:
    def __init__(self, prefix="zx-", config=""):
        """config: the server's configuration text (none by default: tmux's own defaults)."""
        self.folder = shortpath.short_dir(prefix)
        self.socket = os.path.join(self.folder, "s")
        self.config = os.path.join(self.folder, "conf")
        with open(self.config, "w") as f:
            f.write(config)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def argv(self):
        """The command line that reaches this server, for a pane that talks back to it."""
        return ["tmux", "-S", self.socket, "-f", self.config]

    def run(self, *args, check=True):
        done = subprocess.run(self.argv() + list(args), capture_output=True, text=True, timeout=60)
        if check:
            self.check(args, done)
        return done

    @staticmethod
    def check(args, done):
        if done.returncode != 0:
            raise TmuxError("tmux %s failed (exit %d): %s" % (" ".join(args), done.returncode,
                                                              done.stderr.strip() or "nothing said"))

    def new_session(self, *args):
        """new-session -d with args. Now and then, on a loaded machine, the server that this
        starts goes down while starting and new-session fails with no server left: that start
        gets one more try. Any other failure, or a second one, raises with tmux's own words."""
        done = self.run("new-session", "-d", *args, check=False)
        if done.returncode != 0 and self.run("has-session", check=False).returncode != 0:
            done = self.run("new-session", "-d", *args, check=False)
        self.check(("new-session", "-d") + args, done)

    def close(self):
        self.run("kill-server", check=False)
        shutil.rmtree(self.folder, ignore_errors=True)
