"""Writes a store file of the sample network with a large outage history, for load tests and
benchmarks of the outage lists:

    python3 make_outages.py ROWS [SEED] > outages.json

Rows name the sample's services (with their devices) and its map, in the table's column order
(service, device, map, time, status, duration); one in ten is still active. Times are unique per
service, so every row is its own outage."""

import json
import os
import random
import sys


def outage_rows(count, seed, services, map_id, start=1600000000):
    rng = random.Random(seed)
    rows = []
    for i in range(count):
        service, device = services[i % len(services)]
        time = start + (i // len(services)) * 60 + rng.randrange(60)
        active = rng.randrange(10) == 0
        rows.append([service, device, map_id, time, 1 if active else 0, 0 if active else rng.randrange(1, 7200)])
    return rows


def main():
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 100000
    seed = int(sys.argv[2]) if len(sys.argv) > 2 else 1
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "sample-network.json")) as f:
        store = json.load(f)
    services = [(o["id"], o["fields"]["deviceID"]) for o in store["objects"]
                if o["type"] == "Service" and "id" in o and isinstance(o["fields"].get("deviceID"), int)]
    maps = [o["id"] for o in store["objects"] if o["type"] == "Network Map" and "id" in o]
    if not services or not maps:
        sys.exit("make_outages: the sample has no services or maps with ids")
    store["tables"] = {"18": outage_rows(count, seed, services, maps[0])}
    json.dump(store, sys.stdout)
    sys.stdout.write("\n")


if __name__ == "__main__":
    main()
