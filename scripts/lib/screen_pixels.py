"""What a rectangle of the screen shows, for the checks that drive a program's dialogs.

Reads a raw RGB picture (ImageMagick's `import ... rgb:-`) of WIDTH x HEIGHT pixels from
standard input; a pixel is drawn on when it stands out from the rectangle's most common colour,
its background:

  screen_pixels.py drawn WIDTH HEIGHT         "ok" when something is drawn there, else what
                                              it saw
  screen_pixels.py right-margin WIDTH HEIGHT  how many columns at the right edge are blank:
                                              text cut off at the edge leaves none
  screen_pixels.py rows WIDTH HEIGHT          the bands of rows drawn on, such as the lines of
                                              a list, "top bottom" each (from the picture's top)
A border of INSET pixels, a control's frame, is left out of each.
"""
import collections
import sys

INSET = 3
# How far a channel must differ from the background's for a pixel to count as drawn on.
CONTRAST = 64


def drawn_pixels(data, width, height):
    """Whether each pixel inside the inset is drawn on, row by row."""
    pixels = [tuple(data[i:i + 3]) for i in range(0, len(data), 3)]
    rows = [pixels[y * width + INSET:(y + 1) * width - INSET]
            for y in range(INSET, height - INSET)]
    background = collections.Counter(p for row in rows for p in row).most_common(1)[0][0]
    return [[max(abs(a - b) for a, b in zip(pixel, background)) >= CONTRAST for pixel in row]
            for row in rows]


def bands(flags):
    """The runs of true flags, as (first, last) indices."""
    runs, start = [], None
    for index, flag in enumerate(flags + [False]):
        if flag and start is None:
            start = index
        elif not flag and start is not None:
            runs.append((start, index - 1))
            start = None
    return runs


def main():
    mode, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    data = sys.stdin.buffer.read()
    if len(data) != width * height * 3 or width <= 2 * INSET or height <= 2 * INSET:
        print(f"the picture has {len(data)} bytes for {width} x {height} pixels")
        return
    drawn = drawn_pixels(data, width, height)
    if mode == "drawn":
        count = sum(map(sum, drawn))
        print("ok" if count >= 5 else f"{count} pixels drawn")
    elif mode == "right-margin":
        used = [x for x, column in enumerate(zip(*drawn)) if any(column)]
        print(len(drawn[0]) - 1 - used[-1] if used else len(drawn[0]))
    elif mode == "rows":
        for top, bottom in bands([any(row) for row in drawn]):
            print(top + INSET, bottom + INSET)
    else:
        sys.exit(f"unknown mode {mode}")


main()
