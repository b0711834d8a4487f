"""Fixture: a server on an ephemeral loopback port with the sample network."""

import os
import sys
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, ROOT)

from testpeer.runner import ServerThread  # noqa: E402
from testpeer.store import Store  # noqa: E402
from tests import peerclient as pc  # noqa: E402

SAMPLE = os.path.join(ROOT, "data", "sample-network.json")


class PeerTest(unittest.TestCase):
    tls = False
    server_options = {}

    def setUp(self):
        store = Store()
        store.load_file(SAMPLE)
        self.peer = ServerThread(store=store, tls=self.tls, control=True, port=0,
                                 **self.server_options)
        self.peer.start()
        self.addCleanup(self.peer.stop)
        self.server = self.peer.server

    def client(self, login=True, **kw):
        c = pc.Client(self.peer.port, tls=self.tls, **kw)
        self.addCleanup(c.close)
        if login:
            self.assertFalse(pc.is_error(c.login()))
        return c

    def call(self, fn, *args, **kw):
        return self.peer.call(fn, *args, **kw)

    def assertError(self, reply, errno):
        self.assertTrue(pc.is_error(reply), reply)
        self.assertEqual(reply.get((pc.U, pc.ERRNO)), errno)


def wait_for(predicate, what="condition"):
    """Wait until the server has done something the test cannot observe on
    its socket (a held reply, a logged event).  The limit only turns a hang
    into a failure; the outcome does not depend on how long it takes."""
    import time
    deadline = time.monotonic() + 20
    while not predicate():
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.005)


def logged(server, text):
    return lambda: any(text in e.text for e in server.traffic.since())
