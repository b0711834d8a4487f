#!/usr/bin/env python3
"""Outside check of the sampler's object views page against the test server on loopback.

Starts the test server (plain, sample network) and runs the page once per registered type name:
each must open the view class that stands under that name, print its tabs, buttons and columns,
and one row per object of the server's list (a chart's line view draws its lines and lists none).
The table of contents lists the collections and follows an edit, an undo and a redo on its
buttons. Then the outage list of every mode is read and must equal the store file's outage
table in that scope, newest first (ties by service id descending), and a link's settings
window opened through the opener writes its "History" page as a PNG, in which the lines of
its transmit and receive data sources show in the first two chart line colours.

usage: objectviews_check.py GUISAMPLER TESTPEER_DIR WORKDIR
"""
import json
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from samplercheck import TestServer, fail, read_png  # noqa: E402

# Type name -> the view class registered for it.
VIEWS = {
    "Network": "NetworkListView",
    "Link": "LinkListView",
    "Link Type": "LinkTypeListView",
    "Log Entry": "LogListView",
    "Function": "FunctionListView",
    "Panel": "PanelListView",
    "Data Source": "DataSourceListView",
    "Chart Line": "ChartLineView",
    "Chart": "ChartListView",
}
# Views that draw their collection rather than list it.
NOT_LISTS = {"Chart Line"}
TABS = {"Link": ["Links", "Types"], "Chart": ["Charts", "Data Sources"]}


def rgb_of(color):
    """(r, g, b) of a configuration colour, red in the low byte."""
    return (color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF)


def leans_to(pixel, color):
    """Whether the pixel's channel that is strongest in the colour exceeds its other two by 60."""
    strongest = max(range(3), key=lambda i: color[i])
    return all(pixel[strongest] - pixel[i] > 60 for i in range(3) if i != strongest)


def run(sampler, port, work, *args):
    env = dict(os.environ, ZORV_MODE="plain", ZORV_USER="admin", ZORV_PASSWORD="secret",
               ZORV_DISPLAY="headless")
    result = subprocess.run([sampler, "--page", "objectviews", "--png", os.path.join(work, "page.png"),
                             "--server", "127.0.0.1:%d" % port] + list(args),
                            env=env, capture_output=True, encoding="utf-8", errors="replace", timeout=120)
    if result.returncode != 0:
        fail("%s: status %d: %s" % (" ".join(args), result.returncode, result.stderr[-2000:]))
    return result.stdout.splitlines()


def states(lines):
    return [line for line in lines if line.startswith("state ")]


def check_contents(sampler, server, work):
    """The table of contents: the root list's listed collections with panels and maps under
    their kinds; an edit through the control channel names Undo; Undo and Redo pressed."""
    lines = run(sampler, server.port, work, "--open", "Object List")
    if not lines or lines[0] != "view Object List TypePanel":
        fail("Object List opens %r" % lines[:1])
    rows = {int(line.split()[1]): int(line.split()[2]) for line in lines if line.startswith("collection ")}
    if rows.get(15) != -1 or rows.get(1045) != 59 or rows.get(1040) != 10 or 77 in rows or 74 in rows:
        fail("the contents are %r" % rows)
    if "state 503 1 " not in lines:
        fail("Settings is not on: %r" % states(lines))
    server.control({"op": "set", "id": 1100, "fields": {"name": "renamed"}})
    lines = run(sampler, server.port, work, "--open", "Object List")
    if "state 500 1 Undo: Change Device gw" not in lines:
        fail("the edit does not name Undo: %r" % states(lines))
    lines = run(sampler, server.port, work, "--open", "Object List", "--press", "Undo")
    if states(lines)[-2:] != ["state 500 0 Nothing to undo", "state 501 1 Redo: Change Device gw"]:
        fail("Undo: %r" % states(lines))
    lines = run(sampler, server.port, work, "--open", "Object List", "--press", "Redo")
    if states(lines)[-2:] != ["state 500 1 Undo: Change Device gw", "state 501 0 Nothing to redo"]:
        fail("Redo: %r" % states(lines))
    shot = os.path.join(work, "settings-misc.png")
    if os.path.exists(shot):
        os.remove(shot)
    run(sampler, server.port, work, "--open", "Object List", "--press", "Settings", "--tab", "Misc", "--shot", shot)
    width, height, _ = read_png(shot)
    if width < 100 or height < 50:
        fail("the settings window's picture is %dx%d" % (width, height))


def check_tour(sampler, server, work):
    """The tour: the contents' collections first, then one line per view and settings window of
    the start-up table, each made, and the counts last."""
    # The program's own log shares the output and may leave a line unfinished before a tour line.
    tour_line = re.compile(r"(collection \d+ -?\d+ .*|view [A-Z].* \S+|opened [A-Z].*|tour \d+ \d+)$")
    lines = [m.group(1) for m in map(tour_line.search, run(sampler, server.port, work, "--tour")) if m]
    kinds = [line.split(" ", 1)[0] for line in lines]
    order = ["collection", "view", "opened", "tour"]
    if not kinds or kinds != sorted(kinds, key=order.index) or kinds[-1] != "tour" or kinds.count("tour") != 1:
        fail("the tour's lines are out of order: %r" % lines)
    if "collection 1045 59 Main panel" not in lines:
        fail("the tour's collections are %r" % [line for line in lines if line.startswith("collection ")])
    views = [line for line in lines if line.startswith("view ")]
    opened = [line for line in lines if line.startswith("opened ")]
    for line in views + opened:
        if line.endswith(" none"):
            fail("the tour made nothing: %r" % line)
    for type_name, view_class in VIEWS.items():
        if "view %s %s" % (type_name, view_class) not in views:
            fail("the tour has no %s view: %r" % (type_name, views))
    if "view Object List TypePanel" not in views or "opened Qendrova Ip New Qendrova Ip" not in opened:
        fail("the tour misses the contents or the router address window: %r" % (views + opened))
    if lines[-1] != "tour %d %d" % (len(views), len(opened)):
        fail("the tour counts %r for %d views and %d windows" % (lines[-1], len(views), len(opened)))


def check_dialog_rows(sampler, server, work):
    """A link's settings show the "Interface" row its mastering type asks for: none for "simple",
    the device's SNMP interfaces for "snmp", its router-system interfaces for "qendrova". A
    notification's "Subject" is an expression field: a variable inserted after a typed "\u00e9"
    reaches the server intact. A route's distance, typed and then cleared, reaches the server
    with its flag."""
    server.control({"op": "set", "id": 1100, "fields": {"fields": {"agentID": 0, "qendrova": True}}})
    server.control({"op": "add", "object": {"type": "Snmp Interface", "name": "ether-s",
                                            "fields": {"addr": "10.0.0.1", "ifIndex": 3, "agentID": 0}}})
    server.control({"op": "router", "device": 1100, "table": "interfaces", "action": "add",
                    "rows": [{"id": 7, "name": "ether-q"}]})
    for kind, wanted in ((0, None), (1, ["3 ether-s"]), (2, ["7 ether-q"])):
        server.control({"op": "set", "id": 1400,
                        "fields": {"fields": {"masteringType": kind, "masterDevice": 1100}}})
        lines = run(sampler, server.port, work, "--edit", "1400", "--rows", "--list", "Interface")
        rows = [line[len("row "):] for line in lines if line.startswith("row ")]
        entries = [line.split(" ", 2)[2] for line in lines if line.startswith("entry Interface ")]
        if ("Interface" in rows) != (wanted is not None):
            fail("mastering type %d shows the rows %r" % (kind, rows))
        if wanted is not None and entries != wanted:
            fail("mastering type %d offers the interfaces %r" % (kind, entries))

    answer = server.control({"op": "add", "object": {"type": "Notification", "name": "mail",
                                                     "fields": {"typeID": 1, "mailPort": 25}}})
    notification = answer["id"]
    lines = run(sampler, server.port, work, "--edit", str(notification), "--rows",
                "--type", "Subject=\u00e9", "--insert", "Subject=Device.Name")
    if "stored mailSubject \u00e9[Device.Name]" not in lines:
        fail("the subject reached the server as %r" % [line for line in lines if line.startswith("stored")])

    server.control({"op": "router", "device": 1100, "table": "routes", "action": "add",
                    "rows": [{"id": 31, "fields": {}}]})
    lines = run(sampler, server.port, work, "--route", "1100:31", "--optional", "Distance=on",
                "--type", "Distance=7")
    stored = sorted(line for line in lines if line.startswith("stored "))
    if "stored distance 7" not in stored or not any(l.startswith("stored distanceSet ") for l in stored):
        fail("a typed distance reached the server as %r" % stored)
    set_text = next(l for l in stored if l.startswith("stored distanceSet "))
    lines = run(sampler, server.port, work, "--route", "1100:31", "--optional", "Distance=off")
    stored = [line for line in lines if line.startswith("stored ")]
    cleared = [l for l in stored if l.startswith("stored distanceSet ")]
    if not cleared or cleared == [set_text]:
        fail("a cleared distance reached the server as %r" % stored)


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        sys.exit(2)
    sampler, peer_dir, work = sys.argv[1:]
    os.makedirs(work, exist_ok=True)
    with open(os.path.join(peer_dir, "data", "sample-network.json")) as f:
        store = json.load(f)
    server = TestServer(peer_dir, work)
    try:
        for type_name, view_class in VIEWS.items():
            lines = run(sampler, server.port, work, "--open", type_name)
            if not lines or lines[0] != "view %s %s" % (type_name, view_class):
                fail("%s opens %r, not %s" % (type_name, lines[:1], view_class))
            tabs = [line.split(" ", 2)[2] for line in lines if line.startswith("tab ")]
            if tabs != TABS.get(type_name, []):
                fail("%s has tabs %r" % (type_name, tabs))
            rows = [line for line in lines if line.startswith("row ")]
            # A tabbed view shows its first tab, the list of the same type.
            wanted = 0 if type_name in NOT_LISTS else sum(1 for o in store["objects"] if o["type"] == type_name)
            if len(rows) != wanted:
                fail("%s shows %d rows, the store holds %d" % (type_name, len(rows), wanted))
            columns = [line[len("column "):] for line in lines if line.startswith("column ")]
            if type_name == "Log Entry" and ("Flag" in columns or any(line.startswith("button ") for line in lines)):
                fail("the log shows buttons or a Flag column: %r" % lines)

        table = [tuple(r) for r in store["tables"]["18"]]
        scopes = {0: 0, 1: 1, 2: 2}
        for mode, scope_id in ((3, 0xFFFFFFFF), (0, table[0][0]), (1, table[1][1]), (2, table[0][2])):
            lines = run(sampler, server.port, work, "--outages", "%d:%d" % (mode, scope_id))
            shown = [tuple(int(v) for v in line.split()[1:]) for line in lines if line.startswith("outage ")]
            column = scopes.get(mode)
            wanted = sorted((r for r in table if column is None or r[column] == scope_id),
                            key=lambda r: (r[3], r[0]), reverse=True)
            if shown != wanted:
                fail("mode %d shows %r, the store holds %r" % (mode, shown, wanted))
            if "outages %d" % len(wanted) not in lines:
                fail("mode %d: no count line in %r" % (mode, lines))

        check_contents(sampler, server, work)
        check_tour(sampler, server, work)
        check_dialog_rows(sampler, server, work)

        # The link charts two data sources; each line takes the next of the configuration's
        # chart line colours.
        link = next(o["id"] for o in store["objects"] if o["type"] == "Link" and "id" in o)
        sources = [o["id"] for o in store["objects"] if o["type"] == "Data Source" and "id" in o][:2]
        if len(sources) != 2:
            fail("the store has no two data sources: %r" % sources)
        server.control({"op": "set", "id": link,
                        "fields": {"fields": {"txDataSourceID": sources[0], "rxDataSourceID": sources[1]}}})
        config = next(o for o in store["objects"] if o["type"] == "Server Configuration")
        colors = [rgb_of(c) for c in config["fields"]["chartLineColors"][:2]]
        shot = os.path.join(work, "link-history.png")
        if os.path.exists(shot):
            os.remove(shot)
        run(sampler, server.port, work, "--edit", str(link), "--tab", "History", "--shot", shot)
        width, height, rows = read_png(shot)
        if width < 100 or height < 50:
            fail("the link window's picture is %dx%d" % (width, height))
        # A line crosses the plot; its legend box alone is a few pixels wide. Lines are drawn
        # translucent over each other's fill: a line's pixel is one whose colour's strongest
        # channel stands well above the other two.
        for color in colors:
            xs = [x for row in rows for x, pixel in enumerate(row) if leans_to(pixel, color)]
            if not xs or max(xs) - min(xs) < width // 2:
                fail("the History page draws no line in the colour %r (%d pixels)" % (color, len(xs)))
    finally:
        server.stop()
    print("objectviews: ok")


if __name__ == "__main__":
    main()
