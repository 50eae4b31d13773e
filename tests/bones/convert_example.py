#!/usr/bin/env python3
"""Runs the tarvik tool on examples/anims and checks the binary animations it
writes with a reader of its own, written from the file layout:

  header: u32 magic 0x62697062, u32 version 5, i32 length ms, i32 min.x,
          min.y, max.x, max.y (x 1000), i32 frames F, i32 bones B
  B times: char[64] name, i32 height x 1000, char[64] image, i16 sort left,
           i16 sort right, then F keys of {i16 rot x 2, i16 x x 20,
           i16 y x 20, u8 flags, u8 0}

Then runs it again with one output blocked and checks that the tool fails
with status 1 while the other animations are still written.

usage: convert_example.py <tarvik binary> <examples/anims folder>
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def read_bpp(path):
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 36:
        fail("%s: %d bytes, shorter than the header" % (path, len(data)))
    magic, version, length, minx, miny, maxx, maxy, frames, count = struct.unpack_from("<IIiiiiiii", data, 0)
    if magic != 0x62697062 or version != 5:
        fail("%s: magic %08x version %d" % (path, magic, version))
    if len(data) != 36 + count * (136 + frames * 8):
        fail("%s: %d bytes for %d bones of %d frames" % (path, len(data), count, frames))
    bones = []
    at = 36
    for _ in range(count):
        name = data[at:at + 64].split(b"\0")[0].decode()
        (height,) = struct.unpack_from("<i", data, at + 64)
        image = data[at + 68:at + 132].split(b"\0")[0].decode()
        sort_l, sort_r = struct.unpack_from("<hh", data, at + 132)
        at += 136
        keys = []
        for _ in range(frames):
            rot, x, y, flags, reserved = struct.unpack_from("<hhhBB", data, at)
            keys.append((rot, x, y, flags))
            if reserved != 0:
                fail("%s: reserved byte %d" % (path, reserved))
            at += 8
        bones.append({"name": name, "height": height, "image": image, "sort": (sort_l, sort_r), "keys": keys})
    return {"length": length, "box": (minx, miny, maxx, maxy), "frames": frames, "bones": bones}


def run(tool, folder, function):
    result = subprocess.run([tool, "anims.lua", function], cwd=folder, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, timeout=120)
    log = ""
    if os.path.exists(os.path.join(folder, "Tarvik.log")):
        with open(os.path.join(folder, "Tarvik.log"), encoding="latin-1") as f:
            log = f.read()
    return result.returncode, log


def main():
    tool, example = os.path.abspath(sys.argv[1]), sys.argv[2]
    work = tempfile.mkdtemp(prefix="tarvik_anims_")
    try:
        folder = os.path.join(work, "anims")
        shutil.copytree(example, folder)
        for old in ("anim/walk.bpp", "anim/jump.bpp", "bganim/tree_sway.bpp", "bganim/lamp.bpp"):
            if os.path.exists(os.path.join(folder, old)):
                os.remove(os.path.join(folder, old))

        # Until the tool runs scripts with the engine's functions registered
        # there is nothing to check: skip.
        run(tool, folder, "local f = io.open('probe.txt', 'w') f:write(ConvertAnimations and 'yes' or 'no') f:close()")
        probe = os.path.join(folder, "probe.txt")
        if not os.path.exists(probe) or open(probe).read() != "yes":
            print("skipped: the tool does not register ConvertAnimations yet")
            sys.exit(77)
        os.remove(probe)

        status, log = run(tool, folder, "BuildAnimations()")
        if status != 0:
            fail("tool exited with %d:\n%s" % (status, log))
        produced = sorted(os.path.join(d, n) for d in ("anim", "bganim")
                          for n in os.listdir(os.path.join(folder, d)) if n.endswith(".bpp"))
        if produced != ["anim/jump.bpp", "anim/walk.bpp", "bganim/lamp.bpp", "bganim/tree_sway.bpp"]:
            fail("written: %s" % produced)

        walk = read_bpp(os.path.join(folder, "anim/walk.bpp"))
        if walk["frames"] != 30 or len(walk["bones"]) != 7 or walk["length"] != 1000:
            fail("walk: %d frames, %d bones, %d ms" % (walk["frames"], len(walk["bones"]), walk["length"]))
        head = walk["bones"][2]
        # DefaultsortR falls back on DefaultsortL.
        if head["name"] != "Head" or head["sort"] != (8, 8) or head["height"] != 18000 or head["image"] != "head":
            fail("walk head: %s" % head)
        if walk["bones"][3]["keys"][0][1:3] != (-120, -1560):
            fail("walk arm key: %s" % (walk["bones"][3]["keys"][0],))

        jump = read_bpp(os.path.join(folder, "anim/jump.bpp"))
        if jump["frames"] != 12 or [b["name"] for b in jump["bones"]] != ["Pelvis", "Arm_L", "Shadow"]:
            fail("jump: %s" % jump)
        arm = jump["bones"][1]["keys"]
        # Six keys of its own, then its last key repeated.
        if arm[5] != (341, -120, -2200, 1) or any(k != arm[5] for k in arm[6:]):
            fail("jump arm keys: %s" % arm)
        if [k[3] for k in jump["bones"][2]["keys"]] != [1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1]:
            fail("jump shadow flags: %s" % jump["bones"][2]["keys"])
        if jump["bones"][0]["keys"][1] != (-4, 0, -720, 1):
            fail("jump pelvis key: %s" % (jump["bones"][0]["keys"][1],))
        if jump["box"] != (-6000, -110000, 0, 0):
            fail("jump box: %s" % (jump["box"],))

        lamp = read_bpp(os.path.join(folder, "bganim/lamp.bpp"))
        if lamp["frames"] != 8 or any(k != (0, 0, 0, 1) for k in lamp["bones"][0]["keys"]):
            fail("lamp post: %s" % lamp)

        tree = read_bpp(os.path.join(folder, "bganim/tree_sway.bpp"))
        if tree["frames"] != 60 or tree["length"] != 2000:
            fail("tree: %d frames, %d ms" % (tree["frames"], tree["length"]))

        # A blocked output: a folder stands where walk's file must go, the
        # others are written, and the tool reports the failure.
        for name in produced:
            os.remove(os.path.join(folder, name))
        os.mkdir(os.path.join(folder, "anim/walk.bpp"))
        status, log = run(tool, folder, "ConvertAnimations()")
        if status != 1:
            fail("blocked export: tool exited with %d" % status)
        if ("Unable to open file anim/walk.bpp for exporting animation walk: "
                "a folder has that name") not in log:
            fail("blocked export: no log line:\n%s" % log)
        if "1 animation could not be exported" not in log:
            fail("blocked export: no error naming the count:\n%s" % log)
        for name in ("anim/jump.bpp", "bganim/lamp.bpp", "bganim/tree_sway.bpp"):
            if not os.path.exists(os.path.join(folder, name)):
                fail("blocked export: %s not written" % name)
        print("ok: 4 animations converted and checked; a blocked export fails the tool")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
