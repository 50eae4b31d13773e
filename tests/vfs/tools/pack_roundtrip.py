"""Checks the engine's pack archives against the independent reader and
writer in pack_format.py.

usage: pack_roundtrip.py ARCHIVE_TOOL WORK_FOLDER [OLD_ARCHIVE]

OLD_ARCHIVE: the same tree as the engine packed it before it deflated with
libdeflate (zlib level 9, one entry after another).
"""
import os
import random
import shutil
import subprocess
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pack_format  # noqa: E402

results = []


def check(label, condition, detail=""):
    results.append(condition)
    print("%s: %s%s" % ("ok" if condition else "FAIL", label, (" (" + detail + ")") if detail and not condition else ""))


def make_tree(root):
    rng = random.Random(1234)
    files = {}
    words = [b"panel", b"widget", b"sprite", b"Lua", b"{", b"}", b"=", b"\n", b"  "]
    files["tree/ui/panel.ui"] = b"".join(rng.choice(words) for _ in range(4000))
    files["tree/ui/Empty.txt"] = b""
    files["tree/img/noise.bin"] = bytes(rng.getrandbits(8) for _ in range(30000))
    files["tree/img/ramp.raw"] = bytes((i * 7) & 0xFF for i in range(65536))
    files["tree/snd/ONE.dat"] = b"\x01"
    # Random bytes with a tail of zeros: close to the five percent line.
    for n in (60, 80, 100, 140):
        files["tree/edge/near%d.bin" % n] = bytes(rng.getrandbits(8) for _ in range(1000)) + b"\0" * n
    files["tree/deep/a/b/c/d.txt"] = b"deep\r\nlines\r\n"
    for name, content in files.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(content)
    return files


def main():
    tool, work = sys.argv[1], sys.argv[2]
    old_archive = os.path.abspath(sys.argv[3]) if len(sys.argv) > 3 else None
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    files = make_tree(work)
    names = sorted(files)

    # 1. The engine writes, the independent reader reads.
    run = subprocess.run([tool, "pack", "engine.pak"] + names, cwd=work)
    check("engine saves the tree", run.returncode == 0)
    with open(os.path.join(work, "engine.pak"), "rb") as f:
        data = f.read()
    try:
        header, entries = pack_format.read_archive(data)
        check("engine archive follows the format", True)
    except pack_format.FormatError as error:
        check("engine archive follows the format", False, str(error))
        entries = []
    check("engine archive holds every file", sorted(e[0] for e in entries) == names)
    for name, flags, content in entries:
        check("%s content" % name, content == files.get(name))
        # The engine's deflate is not zlib's: its stored size decides, and
        # nothing zlib would shrink by a clear margin is left unpacked.
        stored = pack_format.stored_sizes(data).get(name, 0)
        if flags == 1:
            check("%s packed only when that saves more than 5%%" % name, stored * 20 < len(content) * 19)
        else:
            packed = len(zlib.compress(content, 9))
            check("%s stored as is only when packing saves little" % name, packed * 100 >= len(content) * 93)
    check("both kinds of entry present", {e[1] for e in entries} == {1, 2})

    # 1b. An archive the engine wrote before (zlib, one entry at a time) reads
    # back byte for byte, through the independent reader and the engine.
    if old_archive:
        with open(old_archive, "rb") as f:
            old_data = f.read()
        try:
            _, old_entries = pack_format.read_archive(old_data)
        except pack_format.FormatError as error:
            check("old archive follows the format", False, str(error))
            old_entries = []
        check("old archive holds the tree", {n: c for n, _, c in old_entries} == files)
        shutil.copy(old_archive, os.path.join(work, "old.pak"))
        run = subprocess.run([tool, "extract", "old.pak", "old_out"], cwd=work)
        check("engine extracts the old archive", run.returncode == 0)
        for name, content in files.items():
            path = os.path.join(work, "old_out", name)
            extracted = open(path, "rb").read() if os.path.exists(path) else None
            check("old archive's %s" % name, extracted == content)
        # Resaved by the new code, the same entries in the same order.
        run = subprocess.run([tool, "resave", "old.pak"], cwd=work)
        check("engine resaves the old archive", run.returncode == 0)
        with open(os.path.join(work, "old.pak"), "rb") as f:
            _, resaved = pack_format.read_archive(f.read())
        check("resaved old archive keeps every entry in order",
              [(n, c) for n, _, c in resaved] == [(n, c) for n, _, c in old_entries])

    # 2. The twin writer writes, the engine reads and extracts.
    twin_names = [("Data/" + n[5:] if i % 2 else n[5:]) for i, n in enumerate(names)]
    twin_entries = [(t, files[n]) for t, n in zip(twin_names, names)]
    with open(os.path.join(work, "twin.pak"), "wb") as f:
        f.write(pack_format.write_archive(twin_entries))
    run = subprocess.run([tool, "extract", "twin.pak", "out"], cwd=work)
    check("engine loads and extracts the twin's archive", run.returncode == 0)
    for name, content in twin_entries:
        path = os.path.join(work, "out", name)
        extracted = open(path, "rb").read() if os.path.exists(path) else None
        check("extracted %s" % name, extracted == content)

    # 3. The engine resaves the twin's archive under the same name.
    run = subprocess.run([tool, "resave", "twin.pak"], cwd=work)
    check("engine resaves the twin's archive in place", run.returncode == 0)
    with open(os.path.join(work, "twin.pak"), "rb") as f:
        _, resaved = pack_format.read_archive(f.read())
    check("resaved archive keeps every entry", [(n, c) for n, _, c in resaved] == twin_entries)

    # 4. A truncated copy is refused without harm.
    with open(os.path.join(work, "cut.pak"), "wb") as f:
        f.write(data[: len(data) // 2])
    run = subprocess.run([tool, "extract", "cut.pak", "cut_out"], cwd=work)
    check("truncated archive is refused", run.returncode == 1 and not os.path.exists(os.path.join(work, "cut_out")))

    passed = sum(1 for r in results if r)
    failed = len(results) - passed
    print("%d passed, %d failed" % (passed, failed))
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
