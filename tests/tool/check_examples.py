"""Checks what examples/run.sh built against the source data tree, reading
the archives with the independent reader of the pack format. Only regular
files (or links to them, under their own names) are data: a FIFO, device or
socket in the tree, or a link to one or to nothing, is expected to be passed
over, and is never opened here either. Each folder is expected once: see
Folders.

usage: check_examples.py SOURCE_DIR OUTPUT_DIR [EXAMPLES_DIR]
  EXAMPLES_DIR: the examples that were run, by default SOURCE_DIR/examples.
"""
import os
import sys

SOURCE = os.path.abspath(sys.argv[1])
EXAMPLES = os.path.abspath(sys.argv[3]) if len(sys.argv) > 3 else os.path.join(SOURCE, "examples")
sys.path.insert(0, os.path.join(SOURCE, "tests", "vfs", "tools"))
import pack_format  # noqa: E402

results = []


def check(label, condition, detail=""):
    results.append(condition)
    print("%s: %s%s" % ("ok" if condition else "FAIL", label, (" (" + detail + ")") if detail and not condition else ""))


class Folders:
    """Which folders a run of the examples enters: each once, known by its real
    path. One inside the data tree only under its own name (so a link to it,
    or to the root or a folder above, adds nothing); one outside the tree the
    first time a link leads there, in the order the examples walk: depth
    first, names sorted without regard to case."""

    def __init__(self, root):
        self.root = os.path.realpath(root)
        self.seen = {self.root}

    def enters(self, rel):
        real = os.path.realpath(os.path.join(self.root, rel))
        if real in self.seen:
            return False
        if real.startswith(self.root + os.sep) and real != os.path.join(self.root, rel):
            return False
        self.seen.add(real)
        return True


def sorted_names(folder):
    return sorted(os.listdir(folder), key=lambda n: (n.lower(), n))


def data_files(root, folder="", skip_top=(), folders=None, deep=True):
    """Every regular file below root/folder by its name from root, without
    hidden ones; a link to a file is a file of its own name."""
    folders = folders or Folders(root)
    files = {}
    for name in sorted_names(os.path.join(root, folder)):
        rel = folder + "/" + name if folder else name
        path = os.path.join(root, rel)
        if name.startswith("."):
            continue
        if os.path.isdir(path):
            if deep and not (folder == "" and name in skip_top) and folders.enters(rel):
                files.update(data_files(root, rel, skip_top, folders))
        elif os.path.isfile(path):
            with open(path, "rb") as f:
                files[rel] = f.read()
    return files


def read(path):
    with open(path, "rb") as f:
        header, entries = pack_format.read_archive(f.read())
    return entries


def check_archive(label, path, expected):
    try:
        entries = read(path)
    except (OSError, pack_format.FormatError) as error:
        check(label + " reads", False, str(error))
        return
    check(label + " reads", True)
    names = [e[0] for e in entries]
    check(label + " holds exactly the source files", sorted(names) == sorted(expected),
          "%s vs %s" % (sorted(names), sorted(expected)))
    for name, flags, content in entries:
        check("%s: %s equals its source file" % (label, name), content == expected.get(name))
        compress, _ = pack_format.should_compress(expected.get(name, b""))
        check("%s: %s flags by the 5%% rule" % (label, name), flags == (1 if compress else 2))


def name_hash(name):
    h = 17
    for c in name.upper().encode("utf-8"):
        if c > 127:
            c -= 256
        h = ((h * 65599) ^ (c & 0xFFFFFFFF)) & 0xFFFFFFFF
    return h


def main():
    out = os.path.abspath(sys.argv[2])
    source_data = os.path.join(EXAMPLES, "data")

    check_archive("data.pak", os.path.join(out, "data.pak"), data_files(source_data, skip_top=("localization",)))

    localization = os.path.join(source_data, "localization")
    folders = Folders(source_data)
    languages = [l for l in sorted_names(localization)
                 if not l.startswith(".") and os.path.isdir(os.path.join(localization, l))
                 and folders.enters("localization/" + l)]
    for language in languages:
        files = data_files(source_data, "localization/" + language, deep=False)
        check_archive(language + ".pak", os.path.join(out, "languages", language + ".pak"), files)
    check("one archive per language",
          sorted(os.listdir(os.path.join(out, "languages"))) == sorted(l + ".pak" for l in languages))

    all_files = data_files(source_data)
    with open(os.path.join(out, "manifest.txt")) as f:
        lines = f.read().splitlines()
    check("manifest lists every file", len(lines) == len(all_files) + 1, str(len(lines)))
    checksum = 0
    for line, name in zip(lines, sorted(all_files)):
        size = len(all_files[name])
        flags = (2 if name.rsplit(".", 1)[-1] in ("lua", "ui", "ini") else 0) | (4 if size == 0 else 0)
        expected = "%08X %02X %10d %s" % (name_hash(name), flags, size, name)
        check("manifest line of " + name, line == expected, "%r vs %r" % (line, expected))
        checksum = (((checksum << 1) | (checksum >> 31)) & 0xFFFFFFFF) ^ name_hash(name)
    total = sum(len(v) for v in all_files.values())
    expected_tail = "checksum %08X files %d bytes %s" % (checksum, len(all_files), "{:,}".format(total))
    check("manifest checksum", lines[-1] == expected_tail, "%r vs %r" % (lines[-1], expected_tail))

    anims = os.path.join(EXAMPLES, "anims")
    if os.path.isdir(anims):
        for folder in ("anim", "bganim"):
            for name in sorted(os.listdir(os.path.join(anims, folder))):
                if name.lower().endswith(".sbp") and os.path.isfile(os.path.join(anims, folder, name)):
                    converted = os.path.join(out, "anims", folder, name[:-4].lower() + ".bpp")
                    check("animation %s/%s converted" % (folder, name),
                          os.path.isfile(converted) and os.path.getsize(converted) > 0)

    passed = sum(1 for r in results if r)
    failed = len(results) - passed
    print("%d passed, %d failed" % (passed, failed))
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
