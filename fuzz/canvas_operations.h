// The canvas fuzz target's input: canvas operations read from bytes, and running them.
//
// Each operation is a byte for its kind (its value modulo 7, in the order of Kind) followed by
// its operands: the pen mode as one byte (odd for exclusive-or), a colour as four bytes (least
// significant first), a coordinate as a byte whose value modulo 8 tells how it goes on:
// 0 to 3 one signed byte, 4 two bytes as a signed 16-bit value, 5 four bytes, 6 and 7 one byte b
// for INT32_MIN + b and INT32_MAX - b. corpus/make_canvas_seeds.py writes inputs in this form.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/graphics.h"

namespace canvasops {

enum class Kind : uint8_t { PenMode, PenColor, BrushColor, MoveTo, LineTo, FillRect, Rectangle };
constexpr int kKinds = 7;

struct Operation {
    Kind kind;
    int32_t a = 0, b = 0, c = 0, d = 0;
};

// Reads the input; past its end every byte is 0.
class Reader {
public:
    Reader(const uint8_t* data, std::size_t size) : data_(data), left_(size) {}

    bool AtEnd() const { return left_ == 0; }

    uint8_t Byte() {
        if (left_ == 0) return 0;
        --left_;
        return *data_++;
    }

    uint32_t Word() {
        uint32_t word = 0;
        for (int i = 0; i < 4; ++i) word |= uint32_t{Byte()} << (8 * i);
        return word;
    }

    // Mostly near the bitmap, where clipping decides most, but also anywhere and at the ends
    // of the 32-bit range.
    int32_t Coordinate() {
        switch (Byte() % 8) {
            case 4: {
                const uint8_t low = Byte();
                return static_cast<int16_t>(low | Byte() << 8);
            }
            case 5: return static_cast<int32_t>(Word());
            case 6: return INT32_MIN + Byte();
            case 7: return INT32_MAX - Byte();
            default: return static_cast<int8_t>(Byte());
        }
    }

    Operation Next() {
        Operation op{static_cast<Kind>(Byte() % kKinds)};
        switch (op.kind) {
            case Kind::PenMode: op.a = Byte() & 1; break;
            case Kind::PenColor:
            case Kind::BrushColor: op.a = static_cast<int32_t>(Word()); break;
            case Kind::MoveTo:
            case Kind::LineTo:
                op.a = Coordinate();
                op.b = Coordinate();
                break;
            case Kind::FillRect:
            case Kind::Rectangle:
                op.a = Coordinate();
                op.b = Coordinate();
                op.c = Coordinate();
                op.d = Coordinate();
                break;
        }
        return op;
    }

private:
    const uint8_t* data_;
    std::size_t left_;
};

inline void Run(platform::TCanvas& canvas, const Operation& op) {
    switch (op.kind) {
        case Kind::PenMode: canvas.Pen.Mode = op.a ? platform::pmXor : platform::pmCopy; break;
        case Kind::PenColor: canvas.Pen.Color = op.a; break;
        case Kind::BrushColor: canvas.Brush.Color = op.a; break;
        case Kind::MoveTo: canvas.MoveTo(op.a, op.b); break;
        case Kind::LineTo: canvas.LineTo(op.a, op.b); break;
        case Kind::FillRect: canvas.FillRect(platform::Rect(op.a, op.b, op.c, op.d)); break;
        case Kind::Rectangle: canvas.Rectangle(op.a, op.b, op.c, op.d); break;
    }
}

}  // namespace canvasops
