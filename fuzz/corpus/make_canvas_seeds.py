#!/usr/bin/env python3
"""Writes the seed inputs of canvas_fuzzer into corpus/canvas/, in the fuzzer's input format:
a byte each for width and height, then operations (see canvas_operations.h)."""
import os
import struct

PEN_MODE, PEN_COLOR, BRUSH_COLOR, MOVE_TO, LINE_TO, FILL_RECT, RECTANGLE = range(7)
COPY, XOR = 0, 1


def coord(v):
    """The shortest encoding of a coordinate."""
    if -128 <= v <= 127:
        return bytes([0]) + struct.pack('<b', v)
    if -32768 <= v <= 32767:
        return bytes([4]) + struct.pack('<h', v)
    if v - (-2**31) <= 255:
        return bytes([6, v + 2**31])
    if 2**31 - 1 - v <= 255:
        return bytes([7, 2**31 - 1 - v])
    return bytes([5]) + struct.pack('<i', v)


def op(kind, *args):
    if kind == PEN_MODE:
        return bytes([kind, args[0]])
    if kind in (PEN_COLOR, BRUSH_COLOR):
        return bytes([kind]) + struct.pack('<I', args[0] & 0xFFFFFFFF)
    return bytes([kind]) + b''.join(coord(a) for a in args)


def square(cx, cy, s):
    return (op(MOVE_TO, cx - s, cy - s) + op(LINE_TO, cx + s, cy - s) + op(LINE_TO, cx + s, cy + s)
            + op(LINE_TO, cx - s, cy + s) + op(LINE_TO, cx - s, cy - s))


INT_MIN, INT_MAX = -2**31, 2**31 - 1
SEEDS = {
    'white-surface': bytes([30, 20]) + op(PEN_COLOR, 0xFFFFFF) + op(RECTANGLE, 0, 0, 30, 20),
    'trial-line': bytes([30, 20]) + op(PEN_MODE, XOR) + op(PEN_COLOR, 0xFF) + op(MOVE_TO, 0, 0)
    + op(LINE_TO, 30, 20) + op(LINE_TO, 0, 0),
    'tie-diagonal': bytes([40, 10]) + op(PEN_MODE, XOR) + op(PEN_COLOR, 0x00FF00)
    + op(MOVE_TO, 0, 0) + op(LINE_TO, 40, 10) + op(MOVE_TO, 40, 0) + op(LINE_TO, 0, 10),
    'xor-squares': bytes([32, 32]) + op(PEN_MODE, XOR) + op(PEN_COLOR, 0x0C49FF)
    + square(10, 10, 4) + op(PEN_COLOR, 0x0076B2) + square(14, 12, 6) + square(31, 31, 3),
    'bars-and-fan': bytes([48, 24]) + op(BRUSH_COLOR, 0x0000FF) + op(FILL_RECT, 0, 0, 48, 8)
    + op(BRUSH_COLOR, 0x008000) + op(FILL_RECT, -5, 8, 60, 16) + op(PEN_MODE, XOR)
    + op(PEN_COLOR, 0xFF0C34)
    + b''.join(op(MOVE_TO, 0, 0) + op(LINE_TO, x, 23) for x in (5, 20, 47))
    + op(MOVE_TO, 0, 0) + op(LINE_TO, 47, 3),
    'thin-rectangles': bytes([16, 16]) + op(PEN_MODE, XOR) + op(PEN_COLOR, 0xFF880C)
    + op(RECTANGLE, 2, 2, 3, 12) + op(RECTANGLE, 4, 2, 6, 12) + op(RECTANGLE, 1, 14, 15, 16)
    + op(BRUSH_COLOR, 0x123456) + op(RECTANGLE, -3, -3, 8, 8),
    'far-lines': bytes([20, 20]) + op(PEN_MODE, XOR) + op(PEN_COLOR, -1)
    + op(MOVE_TO, INT_MIN, INT_MIN) + op(LINE_TO, INT_MAX, INT_MAX)
    + op(MOVE_TO, INT_MIN, 5) + op(LINE_TO, INT_MAX, 12)
    + op(MOVE_TO, 3, INT_MAX) + op(LINE_TO, 9, INT_MIN)
    + op(MOVE_TO, -1000, 30000) + op(LINE_TO, 25, -7)
    + op(FILL_RECT, INT_MIN, INT_MIN, INT_MAX, INT_MAX) + op(RECTANGLE, INT_MIN, 3, INT_MAX, 9),
    'empty-surface': bytes([0, 7]) + op(MOVE_TO, -1, -1) + op(LINE_TO, 5, 5)
    + op(FILL_RECT, 0, 0, 5, 5) + op(RECTANGLE, 0, 0, 5, 5),
    'one-column': bytes([1, 40]) + op(PEN_MODE, XOR) + op(PEN_COLOR, 0xFFFFFF)
    + op(MOVE_TO, 0, -10) + op(LINE_TO, 0, 50) + op(MOVE_TO, -3, 0) + op(LINE_TO, 3, 39),
}

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'canvas')
os.makedirs(here, exist_ok=True)
for name, data in SEEDS.items():
    with open(os.path.join(here, name), 'wb') as f:
        f.write(data)
