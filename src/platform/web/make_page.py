"""Writes the page: the site's index.html with the README's table of the buttons in place of its
@BUTTONS_TABLE@, so that what each button does is written in one place. CMake runs it when it
configures the browser build, and again whenever the README or the page changes.

    make_page.py README PAGE OUTPUT
"""

import html
import re
import sys


def buttons_table(readme):
    """The rows of the Markdown table under the README's heading "The buttons", as lists of
    cells; the first row is the table's head."""
    section = re.search(r"^## The buttons\n(.*?)(?=^#|\Z)", readme, re.M | re.S)
    if not section:
        sys.exit("make_page.py: the README has no section \"The buttons\"")
    lines = [line for line in section.group(1).splitlines() if line.startswith("|")]
    rows = [[cell.strip() for cell in line.strip("|").split("|")] for line in lines]
    return [row for row in rows if not all(re.fullmatch(r":?-+:?", cell) for cell in row)]


def cell_html(text):
    """A cell's Markdown (code in backticks) as HTML."""
    return re.sub(r"`([^`]*)`", r"<code>\1</code>", html.escape(text, quote=False))


def row_html(cells, tag, attributes=""):
    return ("      <tr>" +
            "".join(f"<{tag}{attributes}>{cell_html(cell)}</{tag}>" for cell in cells) + "</tr>")


def table_html(rows):
    head, *body = rows
    return "\n".join(["    <thead>", row_html(head, "th", ' scope="col"'), "    </thead>",
                      "    <tbody>", *(row_html(row, "td") for row in body), "    </tbody>"])


def main():
    readme, page, output = sys.argv[1:]
    with open(readme, encoding="utf-8") as f:
        rows = buttons_table(f.read())
    with open(page, encoding="utf-8") as f:
        text = f.read()
    with open(output, "w", encoding="utf-8") as f:
        f.write(text.replace("@BUTTONS_TABLE@", table_html(rows)))


if __name__ == "__main__":
    main()
