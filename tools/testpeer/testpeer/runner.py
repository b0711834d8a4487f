"""Runs a Server on its own event loop thread, for tests written with
blocking sockets.  Every control call runs on the server's loop and returns
its result, so a test's steps and the server's work never interleave."""

import asyncio
import threading

from .control import start_control
from .server import Server


class ServerThread:
    def __init__(self, control=False, **kwargs):
        self.loop = asyncio.new_event_loop()
        self._kwargs = kwargs
        self._control = control
        self.server = None
        self.control_port = None
        self._ctl = None
        self._thread = threading.Thread(target=self.loop.run_forever, daemon=True)

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()

    def start(self):
        self._thread.start()

        async def boot():
            self.server = Server(**self._kwargs)
            await self.server.start()
            if self._control:
                self._ctl, self.control_port = await start_control(self.server)
        self.run(boot())
        return self.server.port

    @property
    def port(self):
        return self.server.port

    def run(self, coro, timeout=30):
        return asyncio.run_coroutine_threadsafe(coro, self.loop).result(timeout)

    def call(self, fn, *args, **kwargs):
        """Call fn(*args) on the server's loop and return its result."""
        async def wrapper():
            return fn(*args, **kwargs)
        return self.run(wrapper())

    def stop(self):
        async def shutdown():
            if self._ctl is not None:
                self._ctl.close()
                await self._ctl.wait_closed()
            await self.server.stop()
            self.server.traffic.close()
        if self.server is not None:
            self.run(shutdown())
        self.loop.call_soon_threadsafe(self.loop.stop)
        self._thread.join(10)
        self.loop.close()
