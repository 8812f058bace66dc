#!/usr/bin/env python3
"""Checks that every include of the program's sources runs down its layers, never up or across.

Usage: include_layers.py SOURCE-DIR (the src/ folder)

A file may include the headers of the layers below its own and its own header. The files of a
backend folder (qt/, win32/, web/) form one unit and include one another freely. A file that
belongs to no layer fails the check, so that a new one is placed on purpose. A file's unit is
its name up to the first "_" (filestore_posix.cpp belongs to filestore).
"""

import pathlib
import re
import sys

# Lowest first.
LAYERS = [
    # The core: the standard library only.
    ["graphtypes", "sysutils", "uitypes"],
    ["lines", "changedarea", "filestore"],
    ["graphics", "inifiles"],
    # The window layer every backend shares, and the seam beneath it.
    ["backend"],
    ["forms"],
    ["dialogs", "clipbrd"],
    # One backend.
    ["qt/", "win32/", "web/"],
    # The program: the window class, and the start-up that makes it.
    ["qmw260u1"],
    ["QMW260"],
]

RANK = {unit: rank for rank, units in enumerate(LAYERS) for unit in units}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def unit_of(path, root):
    """The unit a file of src/ or an included "platform/..." or "qmw260u1.h" belongs to."""
    parts = pathlib.PurePosixPath(path).relative_to(root).parts
    if parts[0] == "platform":
        parts = parts[1:]
    if len(parts) > 1:
        return parts[0] + "/"
    return parts[0].split(".")[0].split("_")[0]


def problems(src):
    found = []
    files = sorted(p for p in src.rglob("*") if p.suffix in (".h", ".cpp"))
    for path in files:
        unit = unit_of(path, src)
        if unit not in RANK:
            found.append(f"{path.relative_to(src)}: belongs to no layer; add '{unit}' to one")
            continue
        for included in INCLUDE.findall(path.read_text(encoding="utf-8")):
            if not (src / included).is_file():
                continue  # a header of a library, or of a build step
            other = unit_of(src / included, src)
            if other == unit:
                continue
            if other not in RANK or RANK[other] >= RANK[unit]:
                found.append(f"{path.relative_to(src)}: includes {included}, which is not "
                             f"below '{unit}'")
    return found, len(files)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    found, count = problems(pathlib.Path(sys.argv[1]).resolve())
    for problem in found:
        print(problem)
    if found:
        sys.exit(1)
    print(f"{count} files, every include runs down the layers")


if __name__ == "__main__":
    main()
