"""Short private folders for Unix sockets and other paths with a length limit.

A Unix socket's path holds at most 107 bytes. A path under the checkout or the build folder
grows with the depth of the clone, and from a deep one tmux, qemu or a bind() fails with "File
name too long". Every test, check script and tool that makes such a path (tmux's -S socket,
qemu's monitor, any AF_UNIX bind) makes it in a folder from here: new, private (mode 0700), in
the system's temporary folder, or in /tmp where that is itself long, and removed after the run.
"""
import contextlib
import shutil
import tempfile

# Longest temporary folder taken as it is: leaves a name of 60 bytes and more to the caller.
LONGEST_BASE = 40


def short_dir(prefix="zs-"):
    """A new short private folder; the caller removes it (short_folder does so itself)."""
    base = tempfile.gettempdir()
    if len(base) > LONGEST_BASE:
        base = "/tmp"
    return tempfile.mkdtemp(prefix=prefix, dir=base)


@contextlib.contextmanager
def short_folder(prefix="zs-"):
    """short_dir() for the block, removed with everything in it at the block's end."""
    folder = short_dir(prefix)
    try:
        yield folder
    finally:
        shutil.rmtree(folder, ignore_errors=True)
