"""A `snmpwalk -On` dump of Debian's snmpd on loopback: the agent runs with a
private configuration on a free UDP port (system and interfaces groups only,
a community of its own) just long enough for the walk.

`python3 -m testpeer.snmpdump [OID]` prints the dump; exit status 2 when
snmpd or snmpwalk is not installed.
"""

import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

COMMUNITY = "zorvwalk"


def available():
    return bool(shutil.which("snmpd") and shutil.which("snmpwalk"))


def _free_udp_port():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def dump(start=".1.3.6.1.2.1"):
    """The dump text; raises RuntimeError when the agent does not answer."""
    tmp = tempfile.mkdtemp(prefix="zorv-snmpd-")
    port = _free_udp_port()
    conf = os.path.join(tmp, "snmpd.conf")
    with open(conf, "w") as f:
        f.write("agentAddress udp:127.0.0.1:%d\n" % port)
        f.write("view sysif included .1.3.6.1.2.1.1\nview sysif included .1.3.6.1.2.1.2\n")
        f.write("rocommunity %s 127.0.0.1 -V sysif\n" % COMMUNITY)
    env = dict(os.environ, SNMP_PERSISTENT_DIR=tmp, MIBS="")
    agent = subprocess.Popen(
        ["snmpd", "-f", "-Ln", "-C", "-c", conf, "-p", os.path.join(tmp, "pid"), "-M", tmp],
        env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        err = ""
        for _ in range(50):
            r = subprocess.run(["snmpwalk", "-v2c", "-c", COMMUNITY, "-On", "-M", tmp, "-t", "1", "-r", "0",
                                "127.0.0.1:%d" % port, start],
                               env=env, capture_output=True, text=True, timeout=30)
            if r.returncode == 0 and r.stdout.strip():
                return r.stdout
            err = r.stderr
            time.sleep(0.1)
        raise RuntimeError("snmpd did not answer: %s" % err)
    finally:
        agent.terminate()
        agent.wait(10)
        shutil.rmtree(tmp, ignore_errors=True)


def main(argv):
    if not available():
        return 2
    sys.stdout.write(dump(*argv[1:2]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
