#!/usr/bin/env python3
"""Checks that every relative link and picture of the documentation leads somewhere.

Usage: doc_links.py ROOT (the repository's top folder)

Reads README.md and docs/*.md. Each relative target of a [link](target) or ![picture](target)
must be an existing file or folder, and a #fragment, in the same page or after a target that is
a Markdown page, one of that page's headings as the repository's web view names it. Addresses
with a scheme (http:, mailto:) are left alone, as is everything in code.
"""

import pathlib
import re
import sys
import urllib.parse

FENCE = re.compile(r"^```.*?^```", re.MULTILINE | re.DOTALL)
CODE_SPAN = re.compile(r"`[^`\n]*`")
LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)\)")
HEADING = re.compile(r"^#{1,6}\s+(.+?)\s*#*\s*$", re.MULTILINE)
SCHEME = re.compile(r"^[a-z][a-z0-9+.-]*:", re.IGNORECASE)


def without_code(text):
    return CODE_SPAN.sub("", FENCE.sub("", text))


def slug(heading):
    """The anchor a heading gets: lower case, punctuation dropped, blanks as hyphens."""
    text = CODE_SPAN.sub(lambda m: m.group(0)[1:-1], heading).lower()
    text = "".join(c for c in text if c.isalnum() or c in " -_")
    return text.replace(" ", "-")


def anchors(page):
    """Every anchor of a page; a heading that comes again gets -1, -2 and so on."""
    found, seen = set(), {}
    for heading in HEADING.findall(FENCE.sub("", page.read_text(encoding="utf-8"))):
        base = slug(heading)
        count = seen.get(base, 0)
        seen[base] = count + 1
        found.add(base if count == 0 else f"{base}-{count}")
    return found


def problems(root):
    pages = [root / "README.md", *sorted((root / "docs").glob("*.md"))]
    found, checked = [], 0
    for page in pages:
        for target in LINK.findall(without_code(page.read_text(encoding="utf-8"))):
            if SCHEME.match(target):
                continue
            checked += 1
            path, _, fragment = target.partition("#")
            where = (page.parent / urllib.parse.unquote(path)).resolve() if path else page
            name = f"{page.relative_to(root)}: {target}"
            if not where.exists():
                found.append(f"{name}: no such file")
            elif fragment and where.suffix == ".md" and fragment not in anchors(where):
                found.append(f"{name}: no such heading in {where.relative_to(root)}")
    return found, checked


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    found, checked = problems(pathlib.Path(sys.argv[1]).resolve())
    for problem in found:
        print(problem)
    if found:
        sys.exit(1)
    print(f"{checked} links, every one leads to an existing file and heading")


if __name__ == "__main__":
    main()
