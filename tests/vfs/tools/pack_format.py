"""An independent reader and writer of the pack archive format.

Layout (all words unsigned 32-bit little-endian):
  header, 36 bytes: magic "CRAV", version 1, file count, table offset,
  table stored size, table size (276 per entry), header size 36,
  stored data bytes, unpacked bytes;
  then the stored bytes of every entry back to back from offset 36;
  then the table of contents, one zlib stream of 276-byte records:
  name (256 bytes, NUL-terminated, zero padded), offset, stored size,
  reserved 0, size, flags (1 = zlib stream, 2 = stored as is).
An entry is compressed only when deflating it saves more than 5 % (this
writer deflates with zlib at level 9; the engine uses its own deflate).
"""
import struct
import sys
import zlib

HEADER = struct.Struct("<9I")
RECORD = struct.Struct("<256s5I")
MAGIC = b"CRAV"


class FormatError(Exception):
    pass


def read_archive(data):
    """Returns (header dict, list of (name, flags, bytes)) and checks the
    layout rules as it goes."""
    if len(data) < HEADER.size:
        raise FormatError("short header")
    words = HEADER.unpack_from(data, 0)
    magic = data[0:4]
    version, count, toc_offset, toc_stored, toc_size, header_size, data_bytes, unpacked = words[1:]
    if magic != MAGIC:
        raise FormatError("magic %r" % magic)
    if version != 1:
        raise FormatError("version %d" % version)
    if header_size != 36:
        raise FormatError("header size %d" % header_size)
    if toc_size != 276 * count:
        raise FormatError("table size %d for %d entries" % (toc_size, count))
    if toc_offset + toc_stored != len(data):
        raise FormatError("table does not end the file")
    if toc_offset != 36 + data_bytes:
        raise FormatError("table offset %d, data bytes %d" % (toc_offset, data_bytes))
    toc = zlib.decompress(data[toc_offset:toc_offset + toc_stored])
    if len(toc) != toc_size:
        raise FormatError("table inflates to %d bytes" % len(toc))
    entries = []
    expected_offset = 36
    total_size = 0
    for i in range(count):
        raw_name, offset, stored, reserved, size, flags = RECORD.unpack_from(toc, i * 276)
        end = raw_name.find(b"\0")
        if end < 0:
            raise FormatError("entry %d: name not terminated" % i)
        if raw_name[end:] != b"\0" * (256 - end):
            raise FormatError("entry %d: name padding not zero" % i)
        name = raw_name[:end].decode("latin-1")
        if offset != expected_offset:
            raise FormatError("%s: offset %d, expected %d (gap or overlap)" % (name, offset, expected_offset))
        if reserved != 0:
            raise FormatError("%s: reserved word %d" % (name, reserved))
        blob = data[offset:offset + stored]
        if flags == 1:
            content = zlib.decompress(blob)
        elif flags == 2:
            if stored != size:
                raise FormatError("%s: stored %d, size %d" % (name, stored, size))
            content = blob
        else:
            raise FormatError("%s: flags %d" % (name, flags))
        if len(content) != size:
            raise FormatError("%s: %d bytes, size says %d" % (name, len(content), size))
        entries.append((name, flags, content))
        expected_offset += stored
        total_size += size
    if expected_offset != toc_offset:
        raise FormatError("data ends at %d, table at %d" % (expected_offset, toc_offset))
    if total_size != unpacked:
        raise FormatError("unpacked bytes %d, entries hold %d" % (unpacked, total_size))
    header = dict(count=count, toc_offset=toc_offset, toc_stored=toc_stored, toc_size=toc_size,
                  data_bytes=data_bytes, unpacked=unpacked)
    return header, entries


def stored_sizes(data):
    """The stored size of every entry by name, from the table alone."""
    words = HEADER.unpack_from(data, 0)
    count, toc_offset, toc_stored = words[2], words[3], words[4]
    toc = zlib.decompress(data[toc_offset:toc_offset + toc_stored])
    sizes = {}
    for i in range(count):
        raw_name, _, stored, _, _, _ = RECORD.unpack_from(toc, i * 276)
        sizes[raw_name[:raw_name.find(b"\0")].decode("latin-1")] = stored
    return sizes


def should_compress(content):
    packed = zlib.compress(content, 9)
    return len(packed) * 20 < len(content) * 19, packed


def write_archive(entries):
    """entries: list of (name, bytes). Returns the archive file bytes."""
    body = bytearray()
    records = bytearray()
    unpacked = 0
    for name, content in entries:
        encoded = name.encode("latin-1")
        if len(encoded) > 255:
            raise FormatError("name too long: %s" % name)
        compress, packed = should_compress(content)
        stored = packed if compress else content
        records += RECORD.pack(encoded.ljust(256, b"\0"), 36 + len(body), len(stored), 0, len(content),
                               1 if compress else 2)
        body += stored
        unpacked += len(content)
    toc = zlib.compress(bytes(records), 9)
    header = HEADER.pack(struct.unpack("<I", MAGIC)[0], 1, len(entries), 36 + len(body), len(toc),
                         len(records), 36, len(body), unpacked)
    return header + bytes(body) + toc


def main(paths):
    """Lists each archive's entries (size, how stored, name) after checking
    its whole layout; a broken archive is named with what is wrong."""
    failed = False
    for path in paths:
        try:
            with open(path, "rb") as f:
                header, entries = read_archive(f.read())
        except (OSError, FormatError, zlib.error, struct.error) as e:
            print("%s: %s" % (path, e), file=sys.stderr)
            failed = True
            continue
        print("%s: %d entries, %d bytes unpacked" % (path, header["count"], header["unpacked"]))
        for name, flags, content in entries:
            print("%10d  %s  %s" % (len(content), "deflated" if flags == 1 else "stored  ", name))
    return 1 if failed else 0


if __name__ == "__main__":
    if len(sys.argv) < 2:
        print("usage: pack_format.py ARCHIVE...", file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1:]))
