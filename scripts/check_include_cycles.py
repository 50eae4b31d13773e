#!/usr/bin/env python3
"""Fails when the #include graph between the engine's modules has a cycle.

A module is a folder under src/ with its own CMakeLists.txt (a subfolder with
one, such as lang/tables, is a module of its own); a file belongs to the
innermost module folder holding it. An include of a header of another
module is an edge between the two modules, whether it names the header from
src/ ("script/scripthelper.h") or from the including file's folder
("../script/scripthelper.h"), as the compiler finds it. Modules include downward
only, except for the upward includes in UPWARD below: the application is
reached through one global pointer and its window handler, which the device
and input layers need while the application sits above them. Those headers
live in the application_core target, which links below them.
Usage: check_include_cycles.py [source root]
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_link_cycles import strongly_connected  # noqa: E402

# The upward includes the engine's design needs, each with its reason. An
# entry allows any module to include that header.
UPWARD = {
    "application/game_app.h":
        "g_pApp, the one global application: input asks whether the game is paused, audio reads the save "
        "store's volumes, the game flow resets the device and waits out a pause",
    "application/window_handler.h":
        "the window handler: the device reset protocol and the window's size and focus, which the graphics "
        "device, the mouse and the game flow drive through the application",
    "application/game_rms.h":
        "the save store the application holds, read through g_pApp for the player's saved volumes",
}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def module_folders(src):
    folders = []
    for folder, _, files in os.walk(src):
        if "CMakeLists.txt" in files and folder != src:
            folders.append(os.path.relpath(folder, src).replace(os.sep, "/"))
    # Innermost first, so a file finds the deepest module holding it.
    return sorted(folders, key=lambda f: -f.count("/"))


def module_of(path, folders):
    for folder in folders:
        if path == folder or path.startswith(folder + "/"):
            return folder
    return None


def resolve(src, folder, name):
    """The header a quoted include names, relative to src/, as the compiler
    finds it: beside the including file first ("../script/scripthelper.h"
    too), then under src/. None for a header outside src/ or not there."""
    for base in (folder, src):
        path = os.path.normpath(os.path.join(base, name))
        relative = os.path.relpath(path, src).replace(os.sep, "/")
        if not relative.startswith("../") and os.path.isfile(path):
            return relative
    return None


def include_edges(src, folders):
    """{module: {module: [(file, header), ...]}} for includes not in UPWARD."""
    edges = {folder: {} for folder in folders}
    for folder, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.relpath(os.path.join(folder, name), src).replace(os.sep, "/")
            owner = module_of(path, folders)
            if owner is None:
                continue
            with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as source:
                for line in source:
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    header = resolve(src, folder, match.group(1))
                    if header is None or header in UPWARD:
                        continue
                    target = module_of(header, folders)
                    if target is not None and target != owner:
                        # Named as the file writes it, so it can be found there.
                        edges[owner].setdefault(target, []).append(("src/" + path, match.group(1)))
    return edges


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    src = os.path.join(root, "src")
    if not os.path.isdir(src):
        print(f"include graph: no src folder in {root}", file=sys.stderr)
        return 2
    folders = module_folders(src)
    edges = include_edges(src, folders)
    graph = {folder: set(targets) for folder, targets in edges.items()}
    cycles = [c for c in strongly_connected(graph) if len(c) > 1]
    for cycle in cycles:
        members = sorted(cycle)
        print("include graph: cycle among " + ", ".join(members), file=sys.stderr)
        for a in members:
            for b in sorted(set(graph[a]) & set(cycle)):
                path, header = edges[a][b][0]
                print(f"  {a} -> {b}: {path} includes \"{header}\"", file=sys.stderr)
    if cycles:
        return 1
    print(f"include graph: {len(folders)} modules, no cycle")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
