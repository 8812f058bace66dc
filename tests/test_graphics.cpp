// Tests of the canvas, on whole surfaces. Lines and rectangles are checked against the slow
// reference that all the tests share (support/reference_raster.h), fills against the pixel sets
// they must cover.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "platform/graphics.h"
#include "platform/sysutils.h"
#include "support/reference_raster.h"

namespace platform {

// So that GoogleTest shows a rectangle by its edges.
void PrintTo(const TRect& r, std::ostream* out) {
    *out << "{" << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom << "}";
}

namespace {

constexpr TGraphicsColor kWhite = 0xFFFFFF;
constexpr TGraphicsColor kBlackColor = 0x000000;

// ---- Surfaces and whole-surface comparison --------------------------------------------------

struct Image {
    int width = 0;
    int height = 0;
    std::vector<TGraphicsColor> pixels;

    TGraphicsColor& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

Image Uniform(int width, int height, TGraphicsColor color) {
    return {width, height,
            std::vector<TGraphicsColor>(static_cast<std::size_t>(width) * height, color)};
}

// A colour per pixel that differs from its neighbours, so that a missed or doubled exclusive-or
// shows.
TGraphicsColor PatternAt(int x, int y) {
    return static_cast<TGraphicsColor>((static_cast<uint32_t>(x * 73 + y * 1009) * 2654435761u) >>
                                       8);
}

Image Pattern(int width, int height) {
    Image image = Uniform(width, height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.at(x, y) = PatternAt(x, y);
    return image;
}

std::unique_ptr<TBitmap> MakeSurface(const Image& content) {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetSize(content.width, content.height);
    for (int y = 0; y < content.height; ++y)
        for (int x = 0; x < content.width; ++x)
            bitmap->ScanLine(y)[x] =
                PixelFromColor(content.pixels[static_cast<std::size_t>(y) * content.width + x]);
    return bitmap;
}

Image Read(const TBitmap& bitmap, int left = 0, int top = 0, int width = -1, int height = -1) {
    if (width < 0) width = bitmap.Width();
    if (height < 0) height = bitmap.Height();
    Image image = Uniform(width, height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.at(x, y) = bitmap.Canvas().Pixels(left + x, top + y);
    return image;
}

testing::AssertionResult Same(const Image& actual, const Image& expected) {
    if (actual.width != expected.width || actual.height != expected.height)
        return testing::AssertionFailure() << "size differs";
    std::ostringstream out;
    int wrong = 0;
    for (int y = 0; y < actual.height; ++y) {
        for (int x = 0; x < actual.width; ++x) {
            const auto i = static_cast<std::size_t>(y) * actual.width + x;
            if (actual.pixels[i] == expected.pixels[i]) continue;
            if (++wrong <= 6)
                out << " (" << x << "," << y << ") is " << std::hex << actual.pixels[i] << " not "
                    << expected.pixels[i] << std::dec << ";";
        }
    }
    if (wrong == 0) return testing::AssertionSuccess();
    return testing::AssertionFailure() << wrong << " pixels differ:" << out.str();
}

std::string Describe(const TRect& r) {
    return std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) +
           "," + std::to_string(r.Bottom);
}

// ---- The reference line ---------------------------------------------------------------------

using reference::Point;

// The pixels of MoveTo(from), LineTo(to) on a width x height surface, from the shared reference.
std::vector<Point> ReferenceLine(TPoint from, TPoint to, int width, int height) {
    return reference::linePixelsOn({from.X, from.Y}, {to.X, to.Y}, width, height);
}

void XorInto(Image& image, const std::vector<Point>& points, TGraphicsColor color) {
    for (const Point& p : points) image.at(static_cast<int>(p.x), static_cast<int>(p.y)) ^= color;
}

TRect BoundsOf(const std::vector<Point>& points) {
    if (points.empty()) return {};
    int64_t left = INT64_MAX, top = INT64_MAX, right = INT64_MIN, bottom = INT64_MIN;
    for (const Point& p : points) {
        left = std::min(left, p.x);
        top = std::min(top, p.y);
        right = std::max(right, p.x + 1);
        bottom = std::max(bottom, p.y + 1);
    }
    return Rect(static_cast<int32_t>(left), static_cast<int32_t>(top),
                static_cast<int32_t>(right), static_cast<int32_t>(bottom));
}

// Draws one line with a white exclusive-or pen on black and compares the whole surface and the
// changed rectangle.
testing::AssertionResult LineMatchesReference(TPoint from, TPoint to, int width, int height) {
    auto bitmap = MakeSurface(Uniform(width, height, kBlackColor));
    TCanvas& canvas = bitmap->Canvas();
    canvas.Pen = {pmXor, kWhite};
    canvas.MoveTo(from.X, from.Y);
    canvas.LineTo(to.X, to.Y);
    const std::vector<Point> points = ReferenceLine(from, to, width, height);
    Image expected = Uniform(width, height, kBlackColor);
    XorInto(expected, points, kWhite);
    testing::AssertionResult result = Same(Read(*bitmap), expected);
    const TRect changed = canvas.TakeChangedRect();
    if (result && !(changed == BoundsOf(points))) {
        result = testing::AssertionFailure()
                 << "changed rectangle " << changed.Left << "," << changed.Top << ","
                 << changed.Right << "," << changed.Bottom;
    }
    return result << " for (" << from.X << "," << from.Y << ")->(" << to.X << "," << to.Y << ")";
}

struct Line {
    TPoint from, to;
};

// ---- Bitmap ---------------------------------------------------------------------------------

TEST(Bitmap, NewSizeIsAllBlackAndEqualityComparesEveryPixel) {
    TBitmap a, b;
    a.SetSize(7, 5);
    b.SetWidth(7);
    b.SetHeight(5);  // the width given while the height was 0 is kept
    EXPECT_EQ(b.Width(), 7);
    EXPECT_TRUE(Same(Read(a), Uniform(7, 5, kBlackColor)));
    EXPECT_EQ(a.ScanLine(4)[6], 0xFF000000u);
    EXPECT_TRUE(a == b);
    b.ScanLine(4)[6] ^= 1;
    EXPECT_FALSE(a == b);
    b.SetSize(5, 7);
    EXPECT_FALSE(a == b);
}

TEST(Bitmap, SidesOfZeroOrLessHoldNoPixels) {
    for (const auto& [w, h] :
         std::vector<std::pair<int, int>>{{0, 5}, {5, -1}, {INT_MIN, INT_MIN}}) {
        TBitmap bitmap;
        bitmap.SetSize(w, h);
        EXPECT_EQ(bitmap.Width(), std::max(w, 0));
        EXPECT_EQ(bitmap.Height(), std::max(h, 0));
        bitmap.Canvas().LineTo(3, 3);
        bitmap.Canvas().Rectangle(-1, -1, 9, 9);
        EXPECT_TRUE(bitmap.Canvas().TakeChangedRect().IsEmpty());
        EXPECT_EQ(bitmap.Canvas().Pixels(0, 0), -1);
    }
}

TEST(Bitmap, TooLargeSizeRaisesAndKeepsTheBitmap) {
    TBitmap bitmap;
    bitmap.SetSize(3, 2);
    bitmap.ScanLine(1)[2] = PixelFromColor(0x123456);
    for (const auto& [w, h] :
         std::vector<std::pair<int, int>>{{100000, 100000}, {8193, 1}, {1, 8193}}) {
        try {
            bitmap.SetSize(w, h);
            ADD_FAILURE() << "no error for " << w << " x " << h;
        } catch (const EOutOfResources& e) {
            const std::string size = std::to_string(w) + " x " + std::to_string(h);
            EXPECT_NE(std::string(e.what()).find(size), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("8192 x 8192"), std::string::npos) << e.what();
        }
        EXPECT_EQ(bitmap.Width(), 3);
        EXPECT_EQ(bitmap.Canvas().Pixels(2, 1), 0x123456);
    }
    bitmap.SetSize(TBitmap::kMaxSide, 1);  // the limit itself is allowed
    EXPECT_EQ(bitmap.Width(), TBitmap::kMaxSide);
}

// ---- Colours --------------------------------------------------------------------------------

TEST(Colour, PixelsReportsBgrAndMinusOneOutside) {
    auto bitmap = MakeSurface(Uniform(4, 3, 0));
    TCanvas& canvas = bitmap->Canvas();
    EXPECT_EQ(canvas.Pen.Mode, pmCopy);
    EXPECT_EQ(canvas.Pen.Color, kBlackColor);
    EXPECT_EQ(canvas.Brush.Color, kWhite);
    canvas.Brush.Color = RGBToColor(0x12, 0x34, 0x56);
    canvas.FillRect(Rect(1, 1, 2, 2));
    EXPECT_EQ(canvas.Pixels(1, 1), 0x563412);
    EXPECT_EQ(bitmap->ScanLine(1)[1], 0xFF123456u);
    for (const TPoint p : {TPoint{-1, 0}, TPoint{0, -1}, TPoint{4, 0}, TPoint{0, 3},
                           TPoint{INT_MIN, INT_MIN}, TPoint{INT_MAX, INT_MAX}})
        EXPECT_EQ(canvas.Pixels(p.X, p.Y), -1);
}

TEST(Colour, HighBitsAreIgnoredByPenAndBrush) {
    auto bitmap = MakeSurface(Uniform(3, 1, kWhite));
    TCanvas& canvas = bitmap->Canvas();
    canvas.Pen.Color = static_cast<TGraphicsColor>(0xFF0000FFu);
    canvas.MoveTo(0, 0);
    canvas.LineTo(1, 0);
    canvas.Pen = {pmXor, static_cast<TGraphicsColor>(0x80FF00FFu)};
    canvas.LineTo(2, 0);
    canvas.Brush.Color = static_cast<TGraphicsColor>(0xAB00FF00u);
    canvas.FillRect(Rect(2, 0, 3, 1));
    EXPECT_TRUE(Same(Read(*bitmap), Image{3, 1, {0x0000FF, 0x00FF00, 0x00FF00}}));
    for (int x = 0; x < 3; ++x) EXPECT_EQ(bitmap->ScanLine(0)[x] >> 24, 0xFFu) << "stays opaque";
}

TEST(Colour, StringToColorReadsHexAndDecimal) {
    const std::vector<std::pair<const char*, TGraphicsColor>> valid = {
        {"$FF0000", 0xFF0000}, {"$ff", 0xFF},           {"$0", 0},
        {"$00000000FF", 0xFF}, {"$FFFFFFFF", -1},       {"$80000000", INT_MIN},
        {"255", 255},          {"+255", 255},           {"-1", -1},
        {"0016", 16},          {"2147483647", INT_MAX}, {"-2147483648", INT_MIN}};
    for (const auto& [text, color] : valid) EXPECT_EQ(StringToColor(text), color) << text;
    for (const char* text : {"", "$", "+", "-", "xyz", "12abc", "$FG", "$100000000", "2147483648",
                             "-2147483649", " 1", "1 ", "0x10", "+$10", "$-1", "clRed", "1.5"})
        EXPECT_THROW(StringToColor(text), Exception) << text;
    try {
        StringToColor("xyz");
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "\"xyz\" is not a valid colour");
    }
}

// ---- Lines ----------------------------------------------------------------------------------

TEST(Line, HandWorkedLinesMatchTheReference) {
    // Worked out on paper from the rule, so that the reference itself is checked; the pixels in
    // drawing order. The last three lines span the whole 32-bit range, major length
    // n = 2^32 - 1 and minor length n - 1, so the ideal minor offset at step j is j - j/n: it
    // rounds to j - 1 from the middle step 2^31 on. The surface lies just past the middle of
    // the lines that start at INT_MIN and just before it on the way back.
    const std::vector<std::pair<Line, std::vector<Point>>> cases = {
        {{{0, 0}, {4, 2}}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {{{4, 2}, {0, 0}}, {{4, 2}, {3, 1}, {2, 1}, {1, 0}}},
        {{{0, 2}, {4, 0}}, {{0, 2}, {1, 1}, {2, 1}, {3, 0}}},
        {{{0, 0}, {2, 4}}, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
        {{{2, 0}, {0, 4}}, {{2, 0}, {1, 1}, {1, 2}, {0, 3}}},
        {{{0, 0}, {3, 3}}, {{0, 0}, {1, 1}, {2, 2}}},
        {{{1, 1}, {1, 1}}, {}},
        {{{5, 0}, {0, 0}}, {{5, 0}, {4, 0}, {3, 0}, {2, 0}, {1, 0}}},
        {{{INT_MIN, INT_MIN}, {INT_MAX, INT_MAX - 1}},
         {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 5}, {7, 6}}},
        {{{INT_MAX, INT_MAX}, {INT_MIN, INT_MIN + 1}},
         {{7, 7}, {6, 6}, {5, 5}, {4, 4}, {3, 3}, {2, 2}, {1, 1}, {0, 0}}},
        {{{INT_MIN, INT_MIN}, {INT_MAX - 1, INT_MAX}},
         {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}}},
    };
    for (const auto& [line, pixels] : cases) {
        EXPECT_EQ(ReferenceLine(line.from, line.to, 8, 8), pixels);
        EXPECT_TRUE(LineMatchesReference(line.from, line.to, 8, 8));
    }
}

TEST(Line, TableOfLinesMatchesTheReference) {
    std::vector<Line> lines;
    const TPoint c{200, 110};
    const std::vector<std::pair<int, int>> sizes = {{37, 11}, {11, 37}, {37, 37}, {37, 0},
                                                    {0, 37},  {40, 20}, {20, 40}, {2, 1},
                                                    {1, 2},   {1, 0},   {1, 1}};
    for (const auto& [a, b] : sizes) {
        for (const int sx : {1, -1})
            for (const int sy : {1, -1}) lines.push_back({c, {c.X + sx * a, c.Y + sy * b}});
    }
    lines.push_back({{0, 0}, {400, 100}});
    lines.push_back({{400, 100}, {0, 0}});
    lines.push_back({{0, 0}, {300, 200}});
    lines.push_back({{419, 0}, {0, 219}});
    lines.push_back({c, c});
    for (const Line& line : lines) EXPECT_TRUE(LineMatchesReference(line.from, line.to, 420, 220));
}

TEST(Line, KnownDrawingsShowTheirTiesAndLastPixel) {
    auto wide = MakeSurface(Uniform(400, 100, kBlackColor));
    wide->Canvas().Pen.Color = kWhite;
    wide->Canvas().LineTo(400, 100);
    for (int x = 2; x < 400; x += 4) {  // every tie goes to the upper pixel
        EXPECT_EQ(wide->Canvas().Pixels(x, x / 4), kWhite) << x;
        EXPECT_NE(wide->Canvas().Pixels(x, x / 4 + 1), kWhite) << x;
    }
    auto trial = MakeSurface(Uniform(301, 201, kBlackColor));
    trial->Canvas().Pen.Color = kWhite;
    trial->Canvas().LineTo(300, 200);
    EXPECT_EQ(trial->Canvas().Pixels(299, 199), kWhite);
    EXPECT_EQ(trial->Canvas().Pixels(300, 200), kBlackColor);
    EXPECT_EQ(trial->Canvas().PenPos(), (TPoint{300, 200}));
}

TEST(Line, ClippedLineShowsThePixelsOfTheWholeLine) {
    // The same line drawn whole on a large surface and clipped on a small one placed inside it.
    constexpr int kW = 64, kH = 48, kShift = 300;
    auto large = MakeSurface(Uniform(kW + 2 * kShift, kH + 2 * kShift, kBlackColor));
    std::mt19937 random(1);
    std::uniform_int_distribution<int> coordinate(-kShift, kW + kShift - 1);
    for (int i = 0; i < 300; ++i) {
        const TPoint from{coordinate(random), coordinate(random) * kH / kW};
        const TPoint to{coordinate(random), coordinate(random) * kH / kW};
        auto small = MakeSurface(Uniform(kW, kH, kBlackColor));
        for (TBitmap* bitmap : {small.get(), large.get()}) {
            const int shift = bitmap == large.get() ? kShift : 0;
            bitmap->Canvas().Pen = {pmXor, kWhite};
            bitmap->Canvas().MoveTo(from.X + shift, from.Y + shift);
            bitmap->Canvas().LineTo(to.X + shift, to.Y + shift);
        }
        EXPECT_TRUE(Same(Read(*small), Read(*large, kShift, kShift, kW, kH)));
        large->Canvas().Brush.Color = kBlackColor;
        large->Canvas().FillRect(Rect(0, 0, large->Width(), large->Height()));
    }
}

// A point at about 2^scale from the surface, for scale 0 .. 31.
int32_t FarCoordinate(std::mt19937& random, int near) {
    const int scale = std::uniform_int_distribution<int>(0, 31)(random);
    const int64_t reach = int64_t{1} << scale;
    const int64_t value = near + std::uniform_int_distribution<int64_t>(-reach, reach)(random);
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

TEST(Line, FarEndpointsMatchTheReference) {
    constexpr int kW = 64, kH = 48;
    std::mt19937 random(2);
    std::uniform_int_distribution<int> nearX(-4, kW + 4), nearY(-4, kH + 4);
    for (int i = 0; i < 4000; ++i) {
        const TPoint from{FarCoordinate(random, kW / 2), FarCoordinate(random, kH / 2)};
        TPoint to{FarCoordinate(random, kW / 2), FarCoordinate(random, kH / 2)};
        if (i % 2 == 0) {  // through a point near the surface, so that most lines show
            const auto mirror = [](int64_t p, int64_t a) {
                return static_cast<int32_t>(std::clamp<int64_t>(2 * p - a, INT32_MIN, INT32_MAX));
            };
            to = {mirror(nearX(random), from.X), mirror(nearY(random), from.Y)};
        }
        ASSERT_TRUE(LineMatchesReference(from, to, kW, kH));
    }
}

TEST(Line, LongestLinesCostWhatTheyShow) {
    std::vector<Line> lines = {
        {{-2000000000, -2000000000}, {2000000000, 2000000000}},
        {{INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}},
        {{INT_MAX, INT_MIN}, {INT_MIN, INT_MAX}},
        {{INT_MIN, 10}, {INT_MAX, 20}},
        {{5, INT_MIN}, {6, INT_MAX}},
        {{INT_MAX, 0}, {INT_MIN, 0}},
        {{INT_MIN, INT_MAX}, {INT_MAX, INT_MAX - 1}},
        {{INT_MIN, -1}, {INT_MAX, 64}},
    };
    // Exact ties far from the start, in every direction: the entry into the surface is computed
    // from numbers beyond 2^31 there.
    const TPoint centre{10, 7};
    for (const auto& [p, q] :
         std::vector<std::pair<int64_t, int64_t>>{{2, 1}, {4, 3}, {1, 1}, {7, 2}}) {
        const int64_t t = 2147483000 / std::max(p, q);
        for (const int sx : {1, -1})
            for (const int sy : {1, -1})
                for (const bool swap : {false, true}) {
                    const int64_t dx = sx * (swap ? q : p) * t, dy = sy * (swap ? p : q) * t;
                    lines.push_back(
                        {{static_cast<int32_t>(centre.X - dx), static_cast<int32_t>(centre.Y - dy)},
                         {static_cast<int32_t>(centre.X + dx),
                          static_cast<int32_t>(centre.Y + dy)}});
                }
    }
    for (const Line& line : lines) EXPECT_TRUE(LineMatchesReference(line.from, line.to, 64, 64));
    Image diagonal = Uniform(64, 64, kBlackColor);
    for (int i = 0; i < 64; ++i) diagonal.at(i, i) = kWhite;
    auto bitmap = MakeSurface(Uniform(64, 64, kBlackColor));
    bitmap->Canvas().Pen.Color = kWhite;
    bitmap->Canvas().MoveTo(-2000000000, -2000000000);
    bitmap->Canvas().LineTo(2000000000, 2000000000);
    EXPECT_TRUE(Same(Read(*bitmap), diagonal));
}

// A line from start through about c and on beyond c as far as the 32-bit range allows along
// that direction; c must differ from start.
Line FromThrough(TPoint start, TPoint c) {
    const double dx = static_cast<double>(c.X) - start.X;
    const double dy = static_cast<double>(c.Y) - start.Y;
    // How many times d fits between v and the end of the range it runs towards.
    const auto reach = [](double v, double d) {
        if (d == 0) return std::numeric_limits<double>::infinity();
        return ((d > 0 ? INT32_MAX : INT32_MIN) - v) / d;
    };
    const double t = std::min(reach(c.X, dx), reach(c.Y, dy));
    const auto beyond = [t](int32_t v, double d) {
        return static_cast<int32_t>(std::clamp(std::floor(v + d * t), double{INT32_MIN},
                                               double{INT32_MAX}));
    };
    return {start, {beyond(c.X, dx), beyond(c.Y, dy)}};
}

int64_t MajorLength(const Line& line) {
    const int64_t dx = int64_t{line.to.X} - line.from.X, dy = int64_t{line.to.Y} - line.from.Y;
    return std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
}

TEST(Line, LinesLongerThan2To31MatchTheReference) {
    // Lines of more than 2^31 pixels across a small surface, both ways, from starts anywhere
    // and from starts at the low end of the range in x, in y or in both, where the surface
    // lies beyond step 2^31. Finding where such a line enters the surface takes products wider
    // than 64 bits.
    constexpr int kSide = 64;
    std::mt19937 random(7);
    std::uniform_int_distribution<int32_t> anywhere(INT32_MIN, INT32_MAX);
    std::uniform_int_distribution<int32_t> nearLowEnd(INT32_MIN, INT32_MIN + 40);
    std::uniform_int_distribution<int32_t> onSurface(8, kSide - 9);
    for (int checked = 0; checked < 2000;) {
        TPoint start{anywhere(random), anywhere(random)};
        if (checked % 4 == 1 || checked % 4 == 3) start.X = nearLowEnd(random);
        if (checked % 4 == 2 || checked % 4 == 3) start.Y = nearLowEnd(random);
        const Line line = FromThrough(start, {onSurface(random), onSurface(random)});
        if (MajorLength(line) <= (int64_t{1} << 31)) continue;
        for (const Line& drawn : {line, Line{line.to, line.from}}) {
            ASSERT_FALSE(ReferenceLine(drawn.from, drawn.to, kSide, kSide).empty());
            ASSERT_TRUE(LineMatchesReference(drawn.from, drawn.to, kSide, kSide));
        }
        ++checked;
    }
}

std::vector<Line> RandomLines(std::mt19937& random, int count, int width, int height) {
    std::uniform_int_distribution<int> x(-20, width + 20), y(-20, height + 20);
    std::vector<Line> lines;
    for (int i = 0; i < count; ++i)
        lines.push_back({{x(random), y(random)}, {x(random), y(random)}});
    return lines;
}

TEST(Line, ExclusiveOrTwiceRestoresTheSurface) {
    const Image before = Pattern(50, 40);
    auto bitmap = MakeSurface(before);
    TCanvas& canvas = bitmap->Canvas();
    std::mt19937 random(3);
    const std::vector<Line> lines = RandomLines(random, 200, 50, 40);
    std::vector<TGraphicsColor> colors;
    for (std::size_t i = 0; i < lines.size(); ++i)
        colors.push_back(static_cast<TGraphicsColor>(random()));
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t k = 0; k < lines.size(); ++k) {
            const std::size_t i = pass == 0 ? k : lines.size() - 1 - k;
            canvas.Pen = {pmXor, colors[i]};
            canvas.MoveTo(lines[i].from.X, lines[i].from.Y);
            canvas.LineTo(lines[i].to.X, lines[i].to.Y);
        }
        if (pass == 0) {
            EXPECT_FALSE(Same(Read(*bitmap), before));
        }
    }
    EXPECT_TRUE(Same(Read(*bitmap), before));
}

TEST(Line, ThereAndBackChangesOnlyBothEnds) {
    std::mt19937 random(4);
    std::vector<Line> lines = RandomLines(random, 300, 30, 20);
    lines.push_back({{0, 0}, {4, 2}});
    lines.push_back({{0, 2}, {4, 0}});
    lines.push_back({{3, 3}, {7, 3}});
    for (const Line& line : lines) {
        auto bitmap = MakeSurface(Uniform(30, 20, kBlackColor));
        TCanvas& canvas = bitmap->Canvas();
        canvas.Pen = {pmXor, kWhite};
        canvas.MoveTo(line.from.X, line.from.Y);
        canvas.LineTo(line.to.X, line.to.Y);
        canvas.LineTo(line.from.X, line.from.Y);
        Image expected = Uniform(30, 20, kBlackColor);
        if (!(line.from == line.to)) {
            for (const TPoint p : {line.from, line.to})
                if (canvas.Pixels(p.X, p.Y) != -1) expected.at(p.X, p.Y) = kWhite;
        }
        EXPECT_TRUE(Same(Read(*bitmap), expected));
    }
}

TEST(Line, ClosedChainsColourEachCornerOnce) {
    const std::vector<std::vector<TPoint>> chains = {
        {{6, 6}, {14, 6}, {14, 14}, {6, 14}, {6, 6}},      // clockwise square
        {{20, 3}, {20, 11}, {28, 11}, {28, 3}, {20, 3}},   // anticlockwise square
        {{-4, 20}, {4, 20}, {4, 28}, {-4, 28}, {-4, 20}},  // partly off the surface
        {{10, 38}, {18, 21}, {26, 38}, {10, 38}},          // triangle
        {{35, 5}, {39, 25}, {31, 30}, {35, 5}},            // thin triangle
    };
    for (const auto& chain : chains) {
        auto bitmap = MakeSurface(Uniform(40, 40, kBlackColor));
        TCanvas& canvas = bitmap->Canvas();
        canvas.Pen = {pmXor, kWhite};
        canvas.MoveTo(chain[0].X, chain[0].Y);
        Image expected = Uniform(40, 40, kBlackColor);
        for (std::size_t i = 1; i < chain.size(); ++i) {
            canvas.LineTo(chain[i].X, chain[i].Y);
            XorInto(expected, ReferenceLine(chain[i - 1], chain[i], 40, 40), kWhite);
        }
        EXPECT_TRUE(Same(Read(*bitmap), expected));
        for (const TPoint corner : chain) {
            const TGraphicsColor color = canvas.Pixels(corner.X, corner.Y);
            EXPECT_TRUE(color == -1 || color == kWhite) << corner.X << "," << corner.Y;
        }
    }
    // A square chain is exactly its outline, 2b + 1 pixels across.
    auto bitmap = MakeSurface(Uniform(20, 20, kBlackColor));
    TCanvas& canvas = bitmap->Canvas();
    canvas.Pen = {pmXor, kWhite};
    canvas.MoveTo(6, 6);
    for (const TPoint p : {TPoint{14, 6}, TPoint{14, 14}, TPoint{6, 14}, TPoint{6, 6}})
        canvas.LineTo(p.X, p.Y);
    Image outline = Uniform(20, 20, kBlackColor);
    for (int i = 6; i <= 14; ++i)
        outline.at(i, 6) = outline.at(i, 14) = outline.at(6, i) = outline.at(14, i) = kWhite;
    EXPECT_TRUE(Same(Read(*bitmap), outline));
}

// ---- Fills and rectangles -------------------------------------------------------------------

// clang-format off
const std::vector<TRect> kBoxes = {
    {3, 4, 10, 9}, {0, 0, 40, 30}, {-5, -7, 6, 8}, {35, 25, 50, 40}, {-10, 10, 50, 12},
    {5, 5, 6, 6}, {5, 5, 6, 12}, {5, 5, 12, 6}, {5, 5, 7, 7}, {5, 5, 7, 12}, {5, 5, 12, 7},
    {5, 5, 8, 8}, {-1, -1, 41, 31}, {0, 0, 1, 30}, {39, 0, 40, 30},
    {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {INT_MIN, 3, 2, INT_MAX}, {38, 28, INT_MAX, INT_MAX},
    {5, 5, 5, 9}, {5, 5, 9, 5}, {9, 9, 5, 5}, {40, 0, 45, 30}, {0, -5, 40, 0},
    {INT_MAX, INT_MAX, INT_MIN, INT_MIN},
    // Thin and wide: one or two pixels across a surface they overhang, three with one row or
    // column inside, an outline wholly off the surface around it, a side just off an edge.
    {-10, 14, 50, 15}, {20, -10, 21, 50}, {24, -10, 26, 50}, {0, 0, 40, 3}, {0, 0, 3, 30},
    {-10, -10, 50, 50}, {-1, 5, 1, 20}, {39, 5, 41, 20}, {5, -1, 20, 1}, {5, 29, 20, 31},
    {INT_MIN, INT_MIN, INT_MIN + 1, INT_MAX}, {INT_MAX - 1, INT_MIN, INT_MAX, INT_MAX},
};
// clang-format on

bool Inside(const TRect& r, int64_t x, int64_t y) {
    return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
}

TEST(Fill, FillRectReplacesTheClippedRectangleWhateverThePen) {
    for (const TRect& box : kBoxes) {
        auto bitmap = MakeSurface(Pattern(40, 30));
        TCanvas& canvas = bitmap->Canvas();
        canvas.Pen = {pmXor, kWhite};
        canvas.Brush.Color = 0x3366CC;
        canvas.FillRect(box);
        Image expected = Pattern(40, 30);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                if (Inside(box, x, y)) expected.at(x, y) = 0x3366CC;
        EXPECT_TRUE(Same(Read(*bitmap), expected))
            << box.Left << "," << box.Top << "," << box.Right << "," << box.Bottom;
    }
}

// The rectangle as the shared reference lays it, pixel by pixel, over the pattern.
Image ReferenceRectangle(const TRect& box, const TPen& pen, TGraphicsColor brush) {
    auto expected = MakeSurface(Pattern(40, 30));
    reference::rectangle(*expected, box, pen, brush);
    return Read(*expected);
}

TEST(Fill, RectangleOutlinesWithThePenOnceAndFillsWithTheBrush) {
    for (const TPenMode mode : {pmXor, pmCopy}) {
        for (const TRect& box : kBoxes) {
            auto bitmap = MakeSurface(Pattern(40, 30));
            TCanvas& canvas = bitmap->Canvas();
            canvas.Pen = {mode, 0xA5F00F};
            canvas.Brush.Color = 0x3366CC;
            canvas.MoveTo(17, 19);
            canvas.Rectangle(box.Left, box.Top, box.Right, box.Bottom);
            EXPECT_TRUE(Same(Read(*bitmap), ReferenceRectangle(box, canvas.Pen, 0x3366CC)))
                << Describe(box) << (mode == pmXor ? " exclusive-or" : " copy");
            EXPECT_EQ(canvas.PenPos(), (TPoint{17, 19}));
        }
    }
}

TEST(Fill, ReferenceRectangleTellsOutlineFromInside) {
    // Worked out by hand on a 6 x 5 surface: '.' untouched, 'o' outline, 'i' inside.
    const std::vector<std::pair<TRect, std::vector<std::string>>> cases = {
        {{1, 1, 5, 4}, {"......", ".oooo.", ".oiio.", ".oooo.", "......"}},
        {{1, 1, 3, 4}, {"......", ".oo...", ".oo...", ".oo...", "......"}},
        {{1, 2, 6, 3}, {"......", "......", ".ooooo", "......", "......"}},
        {{-1, -1, 7, 6}, {"iiiiii", "iiiiii", "iiiiii", "iiiiii", "iiiiii"}},
        {{0, -1, 6, 2}, {"oiiiio", "oooooo", "......", "......", "......"}},
        {{4, 4, 2, 2}, {"......", "......", "......", "......", "......"}},
    };
    for (const auto& [box, rows] : cases) {
        std::vector<std::string> parts;
        for (int y = 0; y < 5; ++y) {
            std::string row;
            for (int x = 0; x < 6; ++x)
                row += ".oi"[static_cast<int>(reference::rectanglePartAt(box, x, y))];
            parts.push_back(row);
        }
        EXPECT_EQ(parts, rows) << Describe(box);
    }
}

TEST(Fill, ExclusiveOrRectangleTwiceRestoresTheSurface) {
    // Each rectangle alone, drawn and drawn again, and then all of them over each other and
    // erased in the opposite order; each drawing reports what it touched.
    const Image before = Pattern(40, 30);
    auto bitmap = MakeSurface(before);
    TCanvas& canvas = bitmap->Canvas();
    canvas.Pen = {pmXor, 0xA5F00F};
    canvas.Brush.Color = 0x3366CC;
    const auto draw = [&canvas](const TRect& box) {
        canvas.Rectangle(box.Left, box.Top, box.Right, box.Bottom);
        const TRect visible = Rect(std::max(box.Left, 0), std::max(box.Top, 0),
                                   std::min(box.Right, 40), std::min(box.Bottom, 30));
        EXPECT_EQ(canvas.TakeChangedRect(), visible.IsEmpty() ? TRect{} : visible)
            << Describe(box);
    };
    for (const TRect& box : kBoxes) {
        draw(box);
        draw(box);
        EXPECT_TRUE(Same(Read(*bitmap), before)) << Describe(box);
    }
    for (const TRect& box : kBoxes) draw(box);
    EXPECT_FALSE(Same(Read(*bitmap), before));
    for (auto box = kBoxes.rbegin(); box != kBoxes.rend(); ++box) draw(*box);
    EXPECT_TRUE(Same(Read(*bitmap), before));
}

TEST(Fill, WhiteRectangleOverTheWholeSurfaceMakesItWhite) {
    auto bitmap = MakeSurface(Uniform(30, 20, kBlackColor));
    bitmap->Canvas().Pen.Color = kWhite;
    bitmap->Canvas().Rectangle(0, 0, 30, 20);
    EXPECT_TRUE(Same(Read(*bitmap), Uniform(30, 20, kWhite)));
}

// ---- Changed rectangle ----------------------------------------------------------------------

// One drawing operation: a line from (Left, Top) to (Right, Bottom), a fill or a rectangle.
struct Operation {
    enum Kind { kLine, kFill, kRectangle } kind;
    TRect r;
};

void Apply(TCanvas& canvas, const Operation& op) {
    if (op.kind == Operation::kLine) {
        canvas.MoveTo(op.r.Left, op.r.Top);
        canvas.LineTo(op.r.Right, op.r.Bottom);
    } else if (op.kind == Operation::kFill) {
        canvas.FillRect(op.r);
    } else {
        canvas.Rectangle(op.r.Left, op.r.Top, op.r.Right, op.r.Bottom);
    }
}

TEST(Changes, EachOperationReportsWhatItTouched) {
    struct Case {
        const char* name;
        std::vector<Operation> operations;
        TRect changed;
    };
    constexpr auto kLine = Operation::kLine, kFill = Operation::kFill;
    constexpr auto kRectangle = Operation::kRectangle;
    // clang-format off
    const std::vector<Case> cases = {
        {"line",                {{kLine, {3, 4, 10, 2}}},         {3, 2, 10, 5}},
        {"upward steep line",   {{kLine, {8, 20, 5, 9}}},         {5, 10, 9, 21}},
        {"half-slope line",     {{kLine, {1, 1, 9, 5}}},          {1, 1, 9, 5}},
        {"clipped line",        {{kLine, {-10, 5, 100, 5}}},      {0, 5, 40, 6}},
        {"line entering",       {{kLine, {-5, 0, 3, 0}}},         {0, 0, 3, 1}},
        {"only the end inside", {{kLine, {-5, 0, 0, 0}}},         {}},
        {"line outside",        {{kLine, {-5, -1, 50, -3}}},      {}},
        {"zero length",         {{kLine, {5, 5, 5, 5}}},          {}},
        {"fill",                {{kFill, {-3, 20, 7, 99}}},       {0, 20, 7, 30}},
        {"empty fill",          {{kFill, {7, 20, 7, 99}}},        {}},
        {"rectangle",           {{kRectangle, {30, -2, 45, 3}}},  {30, 0, 40, 3}},
        {"rectangle outside",   {{kRectangle, {40, 0, 45, 3}}},   {}},
        {"two operations",      {{kFill, {1, 1, 2, 2}}, {kLine, {20, 25, 30, 25}}}, {1, 1, 30, 26}},
    };
    // clang-format on
    for (const Case& test : cases) {
        auto bitmap = MakeSurface(Uniform(40, 30, kBlackColor));
        TCanvas& canvas = bitmap->Canvas();
        int calls = 0;
        canvas.OnChange = [&calls] { ++calls; };
        for (const Operation& op : test.operations) Apply(canvas, op);
        EXPECT_EQ(canvas.TakeChangedRect(), test.changed) << test.name;
        EXPECT_EQ(calls, test.changed.IsEmpty() ? 0 : 1) << test.name;
        EXPECT_TRUE(canvas.TakeChangedRect().IsEmpty()) << test.name;
    }
}

TEST(Changes, OnChangeComesAgainAfterTheRectangleWasTaken) {
    auto bitmap = MakeSurface(Uniform(10, 10, kBlackColor));
    TCanvas& canvas = bitmap->Canvas();
    int calls = 0;
    canvas.FillRect(Rect(0, 0, 1, 1));  // no handler set: nothing to call
    canvas.OnChange = [&calls] { ++calls; };
    canvas.FillRect(Rect(2, 2, 3, 3));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(canvas.TakeChangedRect(), Rect(0, 0, 3, 3));
    canvas.Pen.Mode = pmXor;
    canvas.LineTo(5, 0);
    canvas.LineTo(5, 5);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(canvas.TakeChangedRect(), Rect(0, 0, 6, 5));
    canvas.Rectangle(8, 8, 12, 12);
    EXPECT_EQ(calls, 2);
}


// The properties TakeChangedRects promises, checked against the pixels that really changed.
testing::AssertionResult CoverExactlyTheChanges(const std::vector<TRect>& rects,
                                                const Image& before, const Image& after) {
    if (rects.size() > static_cast<std::size_t>(TCanvas::kMaxChangedRects))
        return testing::AssertionFailure() << rects.size() << " rectangles";
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const TRect& r = rects[i];
        if (r.IsEmpty() || r.Left < 0 || r.Top < 0 || r.Right > after.width ||
            r.Bottom > after.height)
            return testing::AssertionFailure() << "rectangle " << i << " is empty or outside";
        for (std::size_t k = 0; k < i; ++k) {
            const TRect& q = rects[k];
            if (q.Left <= r.Right && r.Left <= q.Right && q.Top <= r.Bottom && r.Top <= q.Bottom)
                return testing::AssertionFailure() << "rectangles " << k << ", " << i << " touch";
        }
    }
    for (int y = 0; y < after.height; ++y) {
        for (int x = 0; x < after.width; ++x) {
            const auto i = static_cast<std::size_t>(y) * after.width + x;
            if (before.pixels[i] == after.pixels[i]) continue;
            if (std::none_of(rects.begin(), rects.end(),
                             [&](const TRect& r) { return Inside(r, x, y); }))
                return testing::AssertionFailure() << "(" << x << "," << y << ") is not covered";
        }
    }
    return testing::AssertionSuccess();
}

std::vector<TRect> Sorted(std::vector<TRect> rects) {
    std::sort(rects.begin(), rects.end(), [](const TRect& a, const TRect& b) {
        return std::tie(a.Top, a.Left, a.Bottom, a.Right) <
               std::tie(b.Top, b.Left, b.Bottom, b.Right);
    });
    return rects;
}

TEST(Changes, SeparateDrawingsKeepSeparateRectanglesAndTouchingOnesMerge) {
    struct Case {
        const char* name;
        std::vector<Operation> operations;
        std::vector<TRect> changed;
    };
    constexpr auto kLine = Operation::kLine, kFill = Operation::kFill;
    // clang-format off
    const std::vector<Case> cases = {
        {"two far apart",     {{kFill, {2, 2, 5, 5}}, {kFill, {30, 20, 33, 24}}},
                              {{2, 2, 5, 5}, {30, 20, 33, 24}}},
        {"overlapping",       {{kFill, {2, 2, 8, 8}}, {kFill, {6, 6, 10, 9}}},   {{2, 2, 10, 9}}},
        {"sharing an edge",   {{kFill, {2, 2, 8, 8}}, {kFill, {8, 2, 12, 4}}},   {{2, 2, 12, 8}}},
        {"sharing a corner",  {{kFill, {2, 2, 8, 8}}, {kFill, {8, 8, 9, 9}}},    {{2, 2, 9, 9}}},
        {"one pixel apart",   {{kFill, {2, 2, 8, 8}}, {kFill, {9, 2, 12, 4}}},
                              {{2, 2, 8, 8}, {9, 2, 12, 4}}},
        {"contained",         {{kFill, {2, 2, 20, 20}}, {kLine, {5, 5, 9, 7}}},  {{2, 2, 20, 20}}},
        {"a bridge",          {{kFill, {2, 2, 5, 5}}, {kFill, {20, 2, 23, 5}},
                               {kFill, {4, 3, 21, 4}}},
                              {{2, 2, 23, 5}}},
        {"a merge reaching a third", {{kFill, {0, 0, 3, 3}}, {kFill, {8, 0, 9, 1}},
                                      {kFill, {2, 2, 10, 4}}},
                              {{0, 0, 10, 4}}},
    };
    // clang-format on
    for (const Case& test : cases) {
        auto bitmap = MakeSurface(Uniform(40, 30, kBlackColor));
        for (const Operation& op : test.operations) Apply(bitmap->Canvas(), op);
        EXPECT_EQ(Sorted(bitmap->Canvas().TakeChangedRects()), Sorted(test.changed)) << test.name;
        EXPECT_TRUE(bitmap->Canvas().TakeChangedRects().empty()) << test.name;
    }
}

TEST(Changes, TwoSquaresFarApartGiveTheirOwnBoxes) {
    // One step of the animation: a square drawn in one corner, another erased in the other.
    auto bitmap = MakeSurface(Uniform(300, 200, kWhite));
    TCanvas& canvas = bitmap->Canvas();
    canvas.Pen = {pmXor, 0x123456};
    for (const TPoint c : {TPoint{20, 15}, TPoint{280, 190}}) {
        canvas.MoveTo(c.X - 4, c.Y - 4);
        for (const TPoint d : {TPoint{4, -4}, TPoint{4, 4}, TPoint{-4, 4}, TPoint{-4, -4}})
            canvas.LineTo(c.X + d.X, c.Y + d.Y);
    }
    EXPECT_EQ(Sorted(canvas.TakeChangedRects()),
              (std::vector<TRect>{{16, 11, 25, 20}, {276, 186, 285, 195}}));
}

TEST(Changes, ManyScatteredChangesStayWithinTheLimitAndCoverEveryChangedPixel) {
    constexpr int kW = 90, kH = 70;
    std::mt19937 random(5);
    std::uniform_int_distribution<int> x(-10, kW + 10), y(-10, kH + 10), size(0, 6);
    for (int round = 0; round < 60; ++round) {
        auto bitmap = MakeSurface(Uniform(kW, kH, kBlackColor));
        TCanvas& canvas = bitmap->Canvas();
        canvas.Pen = {pmCopy, kWhite};
        canvas.Brush.Color = kWhite;
        const int operations = 1 + round % 20;
        for (int i = 0; i < operations; ++i) {
            const int left = x(random), top = y(random);
            if (i % 2 == 0) {
                canvas.FillRect(Rect(left, top, left + size(random), top + size(random)));
            } else {
                canvas.MoveTo(left, top);
                canvas.LineTo(x(random), y(random));
            }
        }
        const std::vector<TRect> rects = canvas.TakeChangedRects();
        EXPECT_TRUE(CoverExactlyTheChanges(rects, Uniform(kW, kH, kBlackColor), Read(*bitmap)))
            << "round " << round;
    }
}

// One of eight 3 x 3 boxes far apart, in two rows of four.
TRect FarBox(int i) {
    const int left = 5 + 20 * (i % 4), top = 5 + 30 * (i / 4);
    return Rect(left, top, left + 3, top + 3);
}

// A 3 x 3 box one pixel to the right of another, so that the two are the cheapest to merge.
TRect BesideBox(const TRect& box) {
    return Rect(box.Right + 1, box.Top, box.Right + 4, box.Bottom);
}

TEST(Changes, BeyondTheLimitTheCheapestMergeLosesNoRectangle) {
    // Eight boxes far apart fill the list in drawing order, and a ninth goes one pixel beside
    // one of them: the first, one in the middle, or the last, the ninth's neighbour in the
    // list. Or two of the eight lie that close and the ninth far from all. The cheapest merge
    // is that pair; every other box must come out as it went in.
    struct Case {
        const char* name;
        int pairedWith;  // the box the ninth is merged with, or -1 for two of the eight
    };
    const std::vector<Case> cases = {
        {"the ninth with the first", 0},
        {"the ninth with a middle one", 3},
        {"the ninth with another middle one", 5},
        {"the ninth with the last", 7},
        {"two of the first eight", -1},
    };
    for (const Case& test : cases) {
        std::vector<TRect> boxes;
        for (int i = 0; i < 8; ++i) boxes.push_back(FarBox(i));
        if (test.pairedWith >= 0) {
            boxes.push_back(BesideBox(boxes[static_cast<std::size_t>(test.pairedWith)]));
        } else {
            boxes[5] = BesideBox(boxes[2]);
            boxes.push_back(Rect(60, 40, 63, 43));
        }
        auto bitmap = MakeSurface(Uniform(90, 70, kBlackColor));
        bitmap->Canvas().Brush.Color = kWhite;
        for (const TRect& box : boxes) bitmap->Canvas().FillRect(box);
        const std::vector<TRect> rects = bitmap->Canvas().TakeChangedRects();
        EXPECT_TRUE(CoverExactlyTheChanges(rects, Uniform(90, 70, kBlackColor), Read(*bitmap)))
            << test.name;
        const auto first = static_cast<std::size_t>(test.pairedWith >= 0 ? test.pairedWith : 2);
        const std::size_t second = test.pairedWith >= 0 ? 8 : 5;
        std::vector<TRect> expected = {Rect(boxes[first].Left, boxes[first].Top,
                                            boxes[second].Right, boxes[second].Bottom)};
        for (std::size_t i = 0; i < boxes.size(); ++i)
            if (i != first && i != second) expected.push_back(boxes[i]);
        EXPECT_EQ(Sorted(rects), Sorted(expected)) << test.name;
    }
}

TEST(Changes, TheBoundingRectangleIsTakenWithTheRectangles) {
    auto bitmap = MakeSurface(Uniform(40, 30, kBlackColor));
    TCanvas& canvas = bitmap->Canvas();
    int calls = 0;
    canvas.OnChange = [&calls] { ++calls; };
    canvas.FillRect(Rect(2, 3, 4, 5));
    canvas.FillRect(Rect(30, 20, 35, 22));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(canvas.TakeChangedRect(), Rect(2, 3, 35, 22));
    EXPECT_TRUE(canvas.TakeChangedRects().empty());
    canvas.FillRect(Rect(1, 1, 2, 2));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(canvas.TakeChangedRects(), (std::vector<TRect>{{1, 1, 2, 2}}));
    EXPECT_TRUE(canvas.TakeChangedRect().IsEmpty());
}

// ---- Copy mode ------------------------------------------------------------------------------

TEST(Line, CopyModeColoursTheSamePixelsAsExclusiveOr) {
    // The two pen modes share the walk but not the loop body, so both are compared with the
    // reference, on lines on the surface and lines that leave it, of every slope and parity.
    std::mt19937 random(6);
    std::vector<Line> lines = RandomLines(random, 400, 60, 40);
    for (int i = 0; i < 200; ++i)
        lines.push_back({{FarCoordinate(random, 30), FarCoordinate(random, 20)},
                         {FarCoordinate(random, 30), FarCoordinate(random, 20)}});
    for (const Line& line : lines) {
        const Image before = Pattern(60, 40);
        auto bitmap = MakeSurface(before);
        bitmap->Canvas().Pen = {pmCopy, 0x0A0B0C};
        bitmap->Canvas().MoveTo(line.from.X, line.from.Y);
        bitmap->Canvas().LineTo(line.to.X, line.to.Y);
        Image expected = before;
        for (const Point& p : ReferenceLine(line.from, line.to, 60, 40))
            expected.at(static_cast<int>(p.x), static_cast<int>(p.y)) = 0x0A0B0C;
        ASSERT_TRUE(Same(Read(*bitmap), expected))
            << "(" << line.from.X << "," << line.from.Y << ")->(" << line.to.X << "," << line.to.Y
            << ")";
    }
}

}  // namespace
}  // namespace platform
