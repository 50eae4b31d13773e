#!/usr/bin/env python3
"""Fails when the link graph of the build has a cycle.

Reads the main file that `cmake --graphviz=FILE` writes (the per-target
files beside it are not needed) and looks for cycles among all its edges,
public, private and interface alike: a module links downward only.
Usage: check_link_cycles.py build/graph/tarvik.dot
"""
import re
import sys

NODE = re.compile(r'^\s*"(node\d+)"\s*\[\s*label\s*=\s*"([^"]*)"')
EDGE = re.compile(r'^\s*"(node\d+)"\s*->\s*"(node\d+)"')


def read_graph(path):
    names = {}
    edges = {}
    with open(path, encoding="utf-8") as dot:
        for line in dot:
            node = NODE.match(line)
            if node:
                names[node.group(1)] = node.group(2)
                edges.setdefault(node.group(1), set())
                continue
            edge = EDGE.match(line)
            if edge:
                edges.setdefault(edge.group(1), set()).add(edge.group(2))
                edges.setdefault(edge.group(2), set())
    return names, edges


def strongly_connected(edges):
    """Tarjan's components, iteratively, so a deep graph cannot overflow."""
    index = {}
    low = {}
    on_stack = set()
    stack = []
    components = []
    counter = 0
    for root in sorted(edges):
        if root in index:
            continue
        work = [(root, iter(sorted(edges[root])))]
        index[root] = low[root] = counter
        counter += 1
        stack.append(root)
        on_stack.add(root)
        while work:
            node, children = work[-1]
            advanced = False
            for child in children:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(edges[child]))))
                    advanced = True
                    break
                if child in on_stack:
                    low[node] = min(low[node], index[child])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                components.append(component)
    return components


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    try:
        names, edges = read_graph(argv[1])
    except OSError as error:
        print(f"link graph: cannot read {argv[1]}: {error}", file=sys.stderr)
        return 2
    if not names:
        print(f"link graph: no target in {argv[1]}", file=sys.stderr)
        return 2
    cycles = [c for c in strongly_connected(edges) if len(c) > 1 or c[0] in edges[c[0]]]
    for cycle in cycles:
        members = sorted(names.get(n, n) for n in cycle)
        print("link graph: cycle among " + ", ".join(members), file=sys.stderr)
    if cycles:
        return 1
    print(f"link graph: {len(names)} targets, no cycle")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
