#!/usr/bin/env python3
"""The map layout's yardstick: graphviz neato on the same graphs.

  layout_yardstick.py graphs        prints the test graphs (networkx grids and trees):
                                    "graph NAME" then "edge A B" per edge (nodes numbered from 0)
  layout_yardstick.py judge FILE    FILE holds "graph NAME" then "node ID X Y" lines of a layout;
                                    prints "NAME OURS NEATO SPREAD": the edge crossings of that
                                    layout and of neato's layout of the same graph, and the
                                    distance of the closest two nodes in percent of the median
                                    edge length of that layout

Crossings are counted between edges that share no end, as proper intersections of the segments.
"""
import subprocess
import sys

import networkx as nx


def graphs():
    out = {
        "grid4x4": nx.grid_2d_graph(4, 4),
        "grid5x6": nx.grid_2d_graph(5, 6),
        "tree2x4": nx.balanced_tree(2, 4),
        "tree3x3": nx.balanced_tree(3, 3),
        "randomtree40": nx.random_labeled_tree(40, seed=7) if hasattr(nx, "random_labeled_tree")
        else nx.random_tree(40, seed=7),
        "star12": nx.star_graph(12),
    }
    return {name: nx.convert_node_labels_to_integers(g, ordering="sorted") for name, g in out.items()}


def crossings(g, pos):
    edges = list(g.edges())

    def orient(a, b, c):
        v = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])
        return (v > 0) - (v < 0)

    count = 0
    for i in range(len(edges)):
        a, b = edges[i]
        for j in range(i + 1, len(edges)):
            c, d = edges[j]
            if len({a, b, c, d}) < 4:
                continue
            p1, p2, p3, p4 = pos[a], pos[b], pos[c], pos[d]
            if orient(p1, p2, p3) * orient(p1, p2, p4) < 0 and orient(p3, p4, p1) * orient(p3, p4, p2) < 0:
                count += 1
    return count


def spread(g, pos):
    def dist(a, b):
        return ((pos[a][0] - pos[b][0]) ** 2 + (pos[a][1] - pos[b][1]) ** 2) ** 0.5

    nodes = list(g.nodes())
    closest = min(dist(a, b) for i, a in enumerate(nodes) for b in nodes[i + 1:])
    lengths = sorted(dist(a, b) for a, b in g.edges())
    median = lengths[len(lengths) // 2]
    return int(100 * closest / median) if median > 0 else 0


def neato(g):
    dot = "graph G {\n" + "".join("  %d -- %d;\n" % e for e in g.edges()) + \
        "".join("  %d;\n" % n for n in g.nodes()) + "}\n"
    plain = subprocess.run(["neato", "-Tplain"], input=dot, capture_output=True, text=True,
                           check=True).stdout
    pos = {}
    for line in plain.splitlines():
        parts = line.split()
        if parts and parts[0] == "node":
            pos[int(parts[1])] = (float(parts[2]), float(parts[3]))
    return pos


def main():
    if sys.argv[1:] == ["graphs"]:
        for name, g in graphs().items():
            print("graph %s" % name)
            for a, b in g.edges():
                print("edge %d %d" % (a, b))
        return
    if len(sys.argv) == 3 and sys.argv[1] == "judge":
        known = graphs()
        layouts, current = {}, None
        with open(sys.argv[2]) as f:
            for line in f:
                parts = line.split()
                if parts and parts[0] == "graph":
                    current = layouts.setdefault(parts[1], {})
                elif parts and parts[0] == "node" and current is not None:
                    current[int(parts[1])] = (float(parts[2]), float(parts[3]))
        for name, pos in layouts.items():
            g = known[name]
            if set(pos) != set(g.nodes()):
                print("%s missing" % name)
                continue
            print("%s %d %d %d" % (name, crossings(g, pos), crossings(g, neato(g)), spread(g, pos)))
        return
    print(__doc__)
    sys.exit(2)


if __name__ == "__main__":
    main()
