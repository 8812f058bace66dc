#!/usr/bin/env python3
"""Prints what a Windows shortcut (.lnk) starts, read from the file itself:

    read_lnk.py FILE.lnk
    target=C:\\...\\QMW260.exe
    working_dir=C:\\...

The file's layout is the Shell Link Binary File Format: a fixed header, the target as an item
list (skipped here) and as a local path in the link information, then counted strings, among
them the working directory. Exits non-zero when the file is no shortcut.
"""
import struct
import sys

HEADER_SIZE = 0x4C
LINK_CLSID = bytes.fromhex("0114020000000000c000000000000046")
HAS_TARGET_ID_LIST = 1 << 0
HAS_LINK_INFO = 1 << 1
IS_UNICODE = 1 << 7
# The counted strings that may follow, in order, and the flag that says each is there.
STRINGS = [("name", 1 << 2), ("relative_path", 1 << 3), ("working_dir", 1 << 4),
           ("arguments", 1 << 5), ("icon_location", 1 << 6)]
VOLUME_ID_AND_LOCAL_BASE_PATH = 1 << 0


def ansi_string(data, offset):
    return data[offset:data.index(b"\0", offset)].decode("latin-1")


def utf16_string(data, offset):
    end = offset
    while data[end:end + 2] != b"\0\0":
        end += 2
    return data[offset:end].decode("utf-16-le")


def read_link_info(data, start):
    """The target's local path: the base path and the common suffix, joined."""
    (_, header_size, flags, _, base_offset, _, suffix_offset) = struct.unpack_from(
        "<7I", data, start)
    if not flags & VOLUME_ID_AND_LOCAL_BASE_PATH:
        return None
    if header_size >= 0x24:  # the Unicode forms are there too
        base_unicode, suffix_unicode = struct.unpack_from("<2I", data, start + 28)
        return utf16_string(data, start + base_unicode) + utf16_string(
            data, start + suffix_unicode)
    return ansi_string(data, start + base_offset) + ansi_string(data, start + suffix_offset)


def read(data):
    if len(data) < HEADER_SIZE or struct.unpack_from("<I", data)[0] != HEADER_SIZE or \
            data[4:20] != LINK_CLSID:
        raise ValueError("not a shell link")
    flags = struct.unpack_from("<I", data, 20)[0]
    offset = HEADER_SIZE
    if flags & HAS_TARGET_ID_LIST:
        offset += 2 + struct.unpack_from("<H", data, offset)[0]
    fields = {}
    if flags & HAS_LINK_INFO:
        target = read_link_info(data, offset)
        if target is not None:
            fields["target"] = target
        offset += struct.unpack_from("<I", data, offset)[0]
    unit = 2 if flags & IS_UNICODE else 1
    for name, flag in STRINGS:
        if flags & flag:
            count = struct.unpack_from("<H", data, offset)[0]
            raw = data[offset + 2:offset + 2 + count * unit]
            # Some writers (Wine's) count a closing NUL in.
            fields[name] = raw.decode("utf-16-le" if unit == 2 else "latin-1").rstrip("\0")
            offset += 2 + count * unit
    return fields


def main():
    if len(sys.argv) != 2:
        sys.exit(f"usage: {sys.argv[0]} FILE.lnk")
    with open(sys.argv[1], "rb") as link:
        try:
            fields = read(link.read())
        except (ValueError, struct.error) as error:
            sys.exit(f"{sys.argv[1]}: {error}")
    for name, value in fields.items():
        print(f"{name}={value}")


if __name__ == "__main__":
    main()
