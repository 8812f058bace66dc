// The one-shot drawing commands: squares and triangles, the trial lines, the colour fan and the
// bars, each compared on the whole surface with a picture built by the slow reference.
#include "support/drawings.h"
#include "support/window_fixture.h"

#include <climits>

using namespace platform;
using drawings::kBlue;
using drawings::kGreen;
using drawings::kRed;
using reference::kWhite;
using reference::Point;

namespace {

// Holds the flip value, not the colour seen, so lines that cross combine just as they do on the
// real surface. The last pixel, at the end point itself, is not part of the line.
struct ExpectedLine {
    Point from;
    Point to;
    TGraphicsColor pen;  // what every pixel of the line is flipped by
};
using ExpectedLines = std::vector<ExpectedLine>;

// A line that shows the given colour where it crosses white.
ExpectedLine showing(const drawings::Line& line, TGraphicsColor shown) {
    // On white, white ^ (white ^ shown) gives back the shown colour: for 0x0000FF the pen is
    // 0xFFFF00, and 0xFFFFFF ^ 0xFFFF00 is 0x0000FF again. Where two such lines cross, both pens
    // apply and another colour appears.
    return {line.from, line.to, kWhite ^ shown};
}

using ExpectedBars = std::vector<drawings::Bar>;

const TGraphicsColor kYellowishGreen = 0x00FF0F;  // red 15, green 255, blue 0

// Asks the image for its picture on each call, so it also follows a picture put in with
// SetPicture. The reference owns nothing and changes as the form draws; take a copyOf when an
// earlier state is needed.
TBitmap& surfaceOf(TQMW260f1& f) { return *f.Image1.Picture(); }


// Bars, trial lines and squares: a background on which a lost or doubled pixel shows.
void drawBusyBackground(TQMW260f1& f) {
    // The bars must come first, because they replace whatever their rows held. The three commands
    // after them flip pixels, so their marks stay visible on top of the bars.
    click(f.Button4);
    click(f.Button2);
    click(f.Button3);
    click(f.buSomeShapes);
}

// The caller owns the result. The order of the lines does not matter, since flips commute, and an
// empty list gives a plain white surface, which is what the rows that press a button twice expect.
std::unique_ptr<TBitmap> whiteWithLines(int w, int h, const ExpectedLines& lines) {
    auto expected = reference::solidSurface(w, h, kWhite);
    for (const ExpectedLine& line : lines)
        reference::xorLine(*expected, line.from, line.to, line.pen);
    return expected;
}

}  // namespace

// Lets QTest carry these vectors through addColumn and QFETCH. The macro specialises a Qt
// template, so it has to stand at global scope, outside the unnamed namespace, and ahead of the
// first test that uses the types.
Q_DECLARE_METATYPE(ExpectedLines)
Q_DECLARE_METATYPE(ExpectedBars)

class TestDrawing : public QObject {
    Q_OBJECT

private slots:
    // QTest pairs each slot with the one of the same name ending in _data and runs the test once
    // for each row that one adds. Renaming one of a pair without the other breaks the link.
    void referenceLineFollowsTheRule_data();
    void referenceLineFollowsTheRule();
    void referenceLineShowsTheKnownTiesAndLastPixel();
    void doSomeShapesDrawsElevenSquaresAndTogglesThem_data();
    void doSomeShapesDrawsElevenSquaresAndTogglesThem();
    void shapeIsClippedAndErasedAgain_data();
    void shapeIsClippedAndErasedAgain();
    void unknownShapeCodeDrawsNothingAndSaysSo_data();
    void unknownShapeCodeDrawsNothingAndSaysSo();
    void lineForShapeUsesThePenAsItIs_data();
    void lineForShapeUsesThePenAsItIs();
    void button5ScattersElevenTriangles_data();
    void button5ScattersElevenTriangles();
    void button5AgainAddsElevenMoreAtNewPlaces();
    void button5WithNoWidthCentresEveryTriangleOnTheLeftEdge();
    void trialLinesFollowTheirButtons_data();
    void trialLinesFollowTheirButtons();
    void otherTrialLineTypeOnlySetsThePen();
    void colourFanShowsTheConfiguredColours_data();
    void colourFanShowsTheConfiguredColours();
    void barsReplaceTheirRows_data();
    void barsReplaceTheirRows();
    void exclusiveOrCommandTwiceRestoresBusySurface_data();
    void exclusiveOrCommandTwiceRestoresBusySurface();
};

// ---- The reference itself, against hand-worked lines ---------------------------------------

void TestDrawing::referenceLineFollowsTheRule_data() {
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QList<QPoint>>("pixels");
    QTest::newRow("horizontal, end left out")
        << QPoint(0, 0) << QPoint(10, 0) << QList<QPoint>{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0},
                                                          {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0}};
    QTest::newRow("zero length") << QPoint(5, 5) << QPoint(5, 5) << QList<QPoint>{};
    // At x = 2 the exact height is 2 * 1/4 = 0.5, halfway between two rows, and the smaller y
    // wins. At x = 3 it is 0.75, which rounds to 1.
    QTest::newRow("x-major tie goes up")
        << QPoint(0, 0) << QPoint(4, 1) << QList<QPoint>{{0, 0}, {1, 0}, {2, 0}, {3, 1}};
    // The tie goes to the smaller y, not towards the start, so x = 2 lands on row 0 from either
    // direction. The two directions still differ in which end pixel is left out.
    QTest::newRow("x-major backwards, tie still up")
        << QPoint(4, 1) << QPoint(0, 0) << QList<QPoint>{{4, 1}, {3, 1}, {2, 0}, {1, 0}};
    // The same rule with the axes swapped: at y = 2 the exact x is 0.5, and the smaller x wins.
    QTest::newRow("y-major tie goes left")
        << QPoint(0, 0) << QPoint(1, 4) << QList<QPoint>{{0, 0}, {0, 1}, {0, 2}, {1, 3}};
    QTest::newRow("y-major backwards, tie still left")
        << QPoint(1, 4) << QPoint(0, 0) << QList<QPoint>{{1, 4}, {1, 3}, {0, 2}, {0, 1}};
    QTest::newRow("diagonal is y-major")
        << QPoint(0, 0) << QPoint(3, 3) << QList<QPoint>{{0, 0}, {1, 1}, {2, 2}};
    // At x = -1 the exact height is -0.5 and the expected row is -1, while at x = 1 it is 0.5 and
    // the row is 0. Ties therefore go to the smaller value on both sides of zero; rounding towards
    // zero would fail here.
    QTest::newRow("negative coordinates")
        << QPoint(-2, -1) << QPoint(2, 1) << QList<QPoint>{{-2, -1}, {-1, -1}, {0, 0}, {1, 0}};
}

void TestDrawing::referenceLineFollowsTheRule() {
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(QList<QPoint>, pixels);
    QList<QPoint> actual;
    for (const Point& p : reference::linePixels({from.x(), from.y()}, {to.x(), to.y()}))
        actual.push_back(QPoint(int(p.x), int(p.y)));
    // Lists are compared element by element, so the order from start to end is checked along with
    // the set of pixels.
    QCOMPARE(actual, pixels);
}

void TestDrawing::referenceLineShowsTheKnownTiesAndLastPixel() {
    const auto diagonal = reference::linePixels({0, 0}, {300, 200});
    // The line has one pixel per step along its longer axis, max(300, 200) = 300, with the end
    // point not counted.
    QCOMPARE(diagonal.size(), std::size_t{300});
    // At x = 299 the exact height is 299 * 200 / 300 = 199.33, so the last pixel is on row 199,
    // one step short of the end point (300, 200).
    QVERIFY(diagonal.back() == (Point{299, 199}));
    const auto wide = reference::linePixels({0, 0}, {400, 100});
    // With a slope of 1/4, the columns 2, 6 and 398 have exact heights 0.5, 1.5 and 99.5. All
    // three are ties and go to the smaller row: 0, 1 and 99.
    QVERIFY(wide[2] == (Point{2, 0}));
    QVERIFY(wide[6] == (Point{6, 1}));
    QVERIFY(wide[398] == (Point{398, 99}));
}

// ---- Squares and triangles -----------------------------------------------------------------

void TestDrawing::doSomeShapesDrawsElevenSquaresAndTogglesThem_data() {
    QTest::addColumn<QByteArray>("ini");
    // The colour seen on the white surface, not the pen. The pen is background ^ Point0, so the
    // colour seen is white ^ background ^ Point0.
    QTest::addColumn<int>("shown");
    QTest::newRow("defaults") << QByteArray() << 0x0C49FF;
    QTest::newRow("Point0 set") << QByteArray("[Colors]\nPoint0=$00FF00\n") << 0x00FF00;
    // With background 0 the pen is Point0 itself, by default 0x0C49FF, and white ^ 0x0C49FF is
    // 0xF3B600.
    QTest::newRow("black background") << QByteArray("[Colors]\nBackGroundOfGraph=0\n") << 0xF3B600;
    // The pen is 0xFF0000 ^ 0x00FF00 = 0xFFFF00, which turns white into 0x0000FF. The surface
    // itself stays white: the configured background enters only into the pen.
    QTest::newRow("blue background, green point")
        << QByteArray("[Colors]\nBackGroundOfGraph=$FF0000\nPoint0=$00FF00\n") << 0x0000FF;
}

void TestDrawing::doSomeShapesDrawsElevenSquaresAndTogglesThem() {
    QFETCH(QByteArray, ini);
    QFETCH(int, shown);
    WindowFixture fixture;
    // The settings have to be written before create(), because the window has already taken them
    // up when create() returns.
    fixture.writeIni(ini);
    DialogRecorder boxes;
    TQMW260f1& f = fixture.create();
    f.Image1.Canvas().Pen = {pmCopy, 0x000000};  // the command must set the exclusive-or pen

    click(f.buSomeShapes);
    auto expected = reference::solidSurface(300, 200, kWhite);
    drawings::someShapes(*expected, kWhite ^ shown);
    COMPARE_SURFACES(surfaceOf(f), *expected);

    click(f.buSomeShapes);
    // The second press must use the same places and the same pen, as only then does each flip
    // cancel and leave plain white.
    COMPARE_SURFACES(surfaceOf(f), *reference::solidSurface(300, 200, kWhite));
    QVERIFY(boxes.shown.empty());
}

void TestDrawing::shapeIsClippedAndErasedAgain_data() {
    QTest::addColumn<int>("shape");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    const struct {
        const char* name;
        int x, y;
    } squares[] = {{"middle", 150, 100},          {"left edge", 2, 100},
                   {"left column only", -4, 100}, {"just off left", -5, 100},
                   {"right edge", 297, 77},       {"right column only", 303, 50},
                   {"just off right", 304, 50},   {"top edge", 150, -3},
                   {"bottom edge", 150, 202},     {"just off bottom", 150, 205},
                   {"corner pixel only", -4, -4}, {"far corner", 299, 199},
                   {"largest x", INT_MAX, 100},   {"smallest y", 100, INT_MIN}};
    // Shape code 0 at size 4 reaches 4 pixels to each side of its centre. A centre at -4 still
    // touches column 0 and one at -5 does not; on the right 303 - 4 = 299 is the last column and
    // 304 - 4 = 300 is outside. At INT_MAX and INT_MIN, centre plus or minus reach no longer fits
    // in 32 bits.
    for (const auto& s : squares) QTest::addRow("square, %s", s.name) << 0 << 4 << s.x << s.y;
    const struct {
        const char* name;
        int x, y;
    } triangles[] = {
        {"middle", 150, 100},         {"left edge", 3, 60},      {"one pixel at left", -8, 100},
        {"just off left", -9, 100},   {"right edge", 296, 60},   {"top edge", 150, 5},
        {"apex only", 150, -8},       {"bottom edge", 150, 195}, {"top row only", 150, 207},
        {"smallest x", INT_MIN, 100}, {"largest y", 10, INT_MAX}};
    // Shape code 1 reaches twice its size, so 8 pixels at size 4. A centre at x = -8 leaves a
    // single pixel in column 0, -9 leaves none, and a centre at y = -8 leaves only the apex on row
    // 0.
    for (const auto& t : triangles) QTest::addRow("triangle, %s", t.name) << 1 << 4 << t.x << t.y;
    QTest::newRow("square of size 1") << 0 << 1 << 20 << 30;
    QTest::newRow("square of size 0 draws nothing") << 0 << 0 << 20 << 30;
    QTest::newRow("largest square") << 0 << 255 << 150 << 100;
    QTest::newRow("largest triangle crosses the surface") << 1 << 255 << 150 << 100;
}

void TestDrawing::shapeIsClippedAndErasedAgain() {
    QFETCH(int, shape);
    QFETCH(int, size);
    QFETCH(int, x);
    QFETCH(int, y);
    WindowFixture fixture;
    DialogRecorder boxes;
    TQMW260f1& f = fixture.create();
    drawBusyBackground(f);
    // A snapshot is needed because the form draws into the same surface. It serves twice: as the
    // ground for the expected picture and as the state that the second call must bring back.
    const auto before = copyOf(surfaceOf(f));
    // Each of the three colour bytes has bits set, so a touched pixel changes in every channel
    // whatever colour lies beneath it.
    const TGraphicsColor pen = 0x3C5A96;

    f.ShapeDrawErase(shape, size, x, y, pen);
    auto expected = copyOf(*before);
    if (shape == 0) reference::xorSquare(*expected, x, y, size, pen);
    if (shape == 1) reference::xorTriangle(*expected, x, y, size, pen);
    COMPARE_SURFACES(surfaceOf(f), *expected);
    // The pen stays as the call set it and is not put back, even where the shape lies wholly
    // outside the surface.
    QCOMPARE(f.Image1.Canvas().Pen.Mode, pmXor);
    QCOMPARE(f.Image1.Canvas().Pen.Color, pen);

    f.ShapeDrawErase(shape, size, x, y, pen);
    COMPARE_SURFACES(surfaceOf(f), *before);
    QVERIFY(boxes.shown.empty());
}

void TestDrawing::unknownShapeCodeDrawsNothingAndSaysSo_data() {
    QTest::addColumn<int>("code");
    // Codes 0 and 1 are the square and the triangle, so 2 is the first unknown one.
    QTest::newRow("2") << 2;
    QTest::newRow("3") << 3;
    QTest::newRow("255") << 255;
}

void TestDrawing::unknownShapeCodeDrawsNothingAndSaysSo() {
    QFETCH(int, code);
    WindowFixture fixture;
    DialogRecorder boxes;
    TQMW260f1& f = fixture.create();
    drawBusyBackground(f);
    const auto before = copyOf(surfaceOf(f));
    // Starts from another mode and colour, so that the pen checks at the end can only pass if the
    // call itself set both.
    f.Image1.Canvas().Pen = {pmCopy, 0x000000};

    f.ShapeDrawErase(code, 4, 100, 100, 0x123456);
    COMPARE_SURFACES(surfaceOf(f), *before);
    // Comparing the whole list also demands exactly one message. QCOMPARE leaves the test on a
    // mismatch, so the access to shown[0] that follows never meets an empty list.
    QCOMPARE(boxes.messages(), std::vector<std::string>{"Error in code: 17a302"});
    QCOMPARE(boxes.shown[0].caption, std::string("QMW260"));
    QCOMPARE(f.Image1.Canvas().Pen.Mode, pmXor);  // set before the code is looked at
    QCOMPARE(f.Image1.Canvas().Pen.Color, TGraphicsColor{0x123456});
}

void TestDrawing::lineForShapeUsesThePenAsItIs_data() {
    QTest::addColumn<bool>("exclusiveOr");
    QTest::addColumn<int>("colour");
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::newRow("exclusive-or, (0,0) to (10,0)")
        << true << 0x00FF00 << QPoint(0, 0) << QPoint(10, 0);
    QTest::newRow("copy, (0,0) to (10,0)") << false << 0x000000 << QPoint(0, 0) << QPoint(10, 0);
    QTest::newRow("exclusive-or, steep upwards")
        << true << 0x0000FF << QPoint(40, 150) << QPoint(25, 3);
    // The end point lies left of the surface, so the line is cut at column 0. Its slope must still
    // be that of the whole line, 70 rows over 340 columns, and not that of the visible part.
    QTest::newRow("copy, shallow leftwards")
        << false << 0x808080 << QPoint(290, 20) << QPoint(-50, 90);
}

void TestDrawing::lineForShapeUsesThePenAsItIs() {
    QFETCH(bool, exclusiveOr);
    QFETCH(int, colour);
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    WindowFixture fixture;
    DialogRecorder boxes;
    TQMW260f1& f = fixture.create();
    // DrawLineForShape sets neither mode nor colour, so the pen given here decides whether the
    // pixels are flipped or overwritten.
    f.Image1.Canvas().Pen = {exclusiveOr ? pmXor : pmCopy, colour};

    f.DrawLineForShape(from.x(), from.y(), to.x(), to.y());
    auto expected = reference::solidSurface(300, 200, kWhite);
    for (const Point& p : reference::linePixels({from.x(), from.y()}, {to.x(), to.y()})) {
        if (exclusiveOr)
            reference::xorPixel(*expected, p.x, p.y, colour);
        else
            reference::setPixel(*expected, p.x, p.y, colour);
    }
    COMPARE_SURFACES(surfaceOf(f), *expected);
    // The pen position ends on the given end point although that pixel is not drawn, and even
    // where it lies outside the surface, as (-50, 90) does.
    QVERIFY(f.Image1.Canvas().PenPos() == (TPoint{to.x(), to.y()}));
}

// "Button5" draws at random places. The places are read back from the surface: each triangle
// ends in its apex, which the surface shows when it is made taller than the drawing area by the
// apex's reach, and peeling triangles off from the last pixel backwards recovers them all.
namespace {

std::vector<reference::FoundFigure> trianglesOn(const TBitmap& surface, const TBitmap& before) {
    // Only what changed since the earlier picture is kept, so one press can be examined on a
    // surface that already carries triangles. The 4 is the size Button5 uses and must match the
    // size passed when they are erased again.
    auto difference = reference::differenceOf(surface, before);
    return reference::peelTriangles(*difference, 4);
}

// Two triangles on the very same place cancel out, so now and then fewer than eleven show.
bool plausibleCount(std::size_t count) { return count % 2 == 1 && count >= 7 && count <= 11; }

}  // namespace

void TestDrawing::button5ScattersElevenTriangles_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("shown");
    QTest::newRow("defaults") << QByteArray() << kYellowishGreen;
    // The pen of the default row is white ^ 0x00FF0F = 0xFF00F0. With background 0 the pen is
    // 0x00FF0F itself, so white turns into 0xFF00F0.
    QTest::newRow("black background")
        << QByteArray("[Colors]\nBackGroundOfGraph=0\n") << (kWhite ^ kYellowishGreen);
}

void TestDrawing::button5ScattersElevenTriangles() {
    QFETCH(QByteArray, ini);
    QFETCH(int, shown);
    WindowFixture fixture;
    fixture.writeIni(ini);
    DialogRecorder boxes;
    TQMW260f1& f = fixture.create();
    // Only the surface grows; the drawing area stays 300 x 200. A centre on its last row, 199, has
    // its apex on row 199 + 8 = 207, which still fits, so no triangle loses the pixel that the
    // search starts from.
    f.Image1.SetPicture(reference::solidSurface(300, 200 + 9, kWhite));

    click(f.Button5);
    const auto white = reference::solidSurface(300, 209, kWhite);
    QString otherColour;
    // All triangles share one pen, so a pixel flipped an odd number of times shows the expected
    // colour and one flipped an even number of times is white again. The scan stops at the first
    // pixel that is neither and reports it.
    for (int y = 0; y < 209 && otherColour.isEmpty(); ++y)
        for (int x = 0; x < 300 && otherColour.isEmpty(); ++x)
            if (const TGraphicsColor c = reference::colourAt(surfaceOf(f), x, y);
                c != kWhite && c != shown)
                otherColour = QString("(%1, %2) is %3").arg(x).arg(y).arg(c, 6, 16, QChar('0'));
    QVERIFY2(otherColour.isEmpty(), qPrintable(otherColour));
    const auto found = trianglesOn(surfaceOf(f), *white);
    // Each cancelled pair takes two away, so the count goes 11, 9, 7 and stays odd. With 300 x 200
    // possible centres a shared place is rare, which is why two lost pairs are the most accepted.
    QVERIFY2(plausibleCount(found.size()), qPrintable(QString::number(found.size())));
    for (const auto& t : found) {
        // The centres must lie in the 200 rows of the drawing area, not merely in the 209 rows of
        // the surface.
        QVERIFY(t.centre.x >= 0 && t.centre.x < 300 && t.centre.y >= 0 && t.centre.y < 200);
        QCOMPARE(t.pen, kWhite ^ shown);
    }
    // Drawing every recovered triangle once more must leave plain white. This shows that the list
    // accounts for all flipped pixels and that the form draws the same figure the search looked
    // for.
    for (const auto& t : found)
        f.ShapeDrawErase(1, 4, int32_t(t.centre.x), int32_t(t.centre.y), t.pen);
    COMPARE_SURFACES(surfaceOf(f), *white);
    QVERIFY(boxes.shown.empty());
}

void TestDrawing::button5AgainAddsElevenMoreAtNewPlaces() {
    WindowFixture fixture;
    DialogRecorder boxes;
    TQMW260f1& f = fixture.create();
    f.Image1.SetPicture(reference::solidSurface(300, 209, kWhite));
    const auto white = reference::solidSurface(300, 209, kWhite);

    // Each press seeds the generator afresh, so a generator left in the same state before both
    // presses still gives new places.
    RandSeed(7);
    click(f.Button5);
    const auto afterFirst = copyOf(surfaceOf(f));
    QTest::qWait(5);  // a new millisecond, hence a new seed
    RandSeed(7);
    click(f.Button5);
    const auto first = trianglesOn(*afterFirst, *white);
    // The picture after the first press serves as the ground here, so only the triangles of the
    // second press are left in the difference.
    const auto second = trianglesOn(surfaceOf(f), *afterFirst);
    QVERIFY(plausibleCount(first.size()));
    QVERIFY(plausibleCount(second.size()));
    QVERIFY(first != second);

    // The order of erasing is free, even where triangles of the two presses overlap, because flips
    // commute.
    for (const auto& t : first)
        f.ShapeDrawErase(1, 4, int32_t(t.centre.x), int32_t(t.centre.y), t.pen);
    for (const auto& t : second)
        f.ShapeDrawErase(1, 4, int32_t(t.centre.x), int32_t(t.centre.y), t.pen);
    COMPARE_SURFACES(surfaceOf(f), *white);
}

void TestDrawing::button5WithNoWidthCentresEveryTriangleOnTheLeftEdge() {
    WindowFixture fixture;
    fixture.writeIni("[DrawingArea]\nWidth=0\n");
    DialogRecorder boxes;
    TQMW260f1& f = fixture.create();
    QCOMPARE(f.iImageWidth, 0);
    // A triangle centred on x = 0 reaches column 8, so nine columns hold its whole right half, and
    // the left half is cut off.
    f.Image1.SetPicture(reference::solidSurface(9, 209, kWhite));  // the right half of x = 0

    click(f.Button5);
    const auto white = reference::solidSurface(9, 209, kWhite);
    const auto found = trianglesOn(surfaceOf(f), *white);
    // All centres share one column with just 200 places, so cancelled pairs are far more likely
    // than on the full area. The lower limit of 7 is dropped, and only the odd count and the
    // maximum of 11 remain.
    QVERIFY(!found.empty() && found.size() % 2 == 1 && found.size() <= 11);
    for (const auto& t : found) {
        // The centre coordinates are 64-bit, and QCOMPARE wants the same type on both sides, hence
        // the int64_t zero.
        QCOMPARE(t.centre.x, int64_t{0});
        QVERIFY(t.centre.y >= 0 && t.centre.y < 200);
    }
    QVERIFY(boxes.shown.empty());
}

// ---- Trial lines, colour fan and bars ------------------------------------------------------

void TestDrawing::trialLinesFollowTheirButtons_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("presses");
    QTest::addColumn<QSize>("area");
    QTest::addColumn<ExpectedLines>("lines");
    const QByteArray none;
    const QByteArray wide = "[DrawingArea]\nWidth=400\nHeight=100\n";
    // The two buttons' lines at the default size and at 400 x 100.
    const drawings::Line diagonal = drawings::trialDiagonal(300, 200);
    const drawings::Line first = drawings::secondTrialLine(1, 300, 200);
    const drawings::Line second = drawings::secondTrialLine(2, 300, 200);
    const drawings::Line wideDiagonal = drawings::trialDiagonal(400, 100);
    const drawings::Line wideFirst = drawings::secondTrialLine(1, 400, 100);
    const drawings::Line wideSecond = drawings::secondTrialLine(2, 400, 100);
    // Each button draws two lines in its own colour: the diagonal, which both buttons share, and a
    // second line that belongs to that button alone.
    QTest::newRow("Button1") << none << "1" << QSize(300, 200)
                             << ExpectedLines{showing(diagonal, kBlue), showing(first, kBlue)};
    QTest::newRow("Button2") << none << "2" << QSize(300, 200)
                             << ExpectedLines{showing(diagonal, kGreen), showing(second, kGreen)};
    QTest::newRow("Button1 twice") << none << "11" << QSize(300, 200) << ExpectedLines{};
    QTest::newRow("Button2 twice") << none << "22" << QSize(300, 200) << ExpectedLines{};
    // The shared diagonal is flipped by both pens: white ^ (white ^ blue) ^ (white ^ green) =
    // white ^ blue ^ green, which is 0x0000FF, red. The second lines are flipped once each and
    // keep their own colours.
    QTest::newRow("Button1, Button2: red diagonal")
        << none << "12" << QSize(300, 200)
        << ExpectedLines{showing(diagonal, kRed), showing(first, kBlue), showing(second, kGreen)};
    // Button1's two presses cancel, which removes its second line and its share of the diagonal.
    // What remains is the picture of Button2 alone.
    QTest::newRow("Button1, Button2, Button1: green diagonal")
        << none << "121" << QSize(300, 200)
        << ExpectedLines{showing(diagonal, kGreen), showing(second, kGreen)};
    QTest::newRow("400 x 100, Button1")
        << wide << "1" << QSize(400, 100)
        << ExpectedLines{showing(wideDiagonal, kBlue), showing(wideFirst, kBlue)};
    QTest::newRow("400 x 100, Button1, Button2")
        << wide << "12" << QSize(400, 100)
        << ExpectedLines{showing(wideDiagonal, kRed), showing(wideFirst, kBlue),
                         showing(wideSecond, kGreen)};
    // Higher than wide, so the diagonal steps along y and its ties go to the left, unlike in the
    // other sizes.
    const QByteArray tall = "[DrawingArea]\nWidth=100\nHeight=300\n";
    QTest::newRow("100 x 300, Button1")
        << tall << "1" << QSize(100, 300)
        << ExpectedLines{showing(drawings::trialDiagonal(100, 300), kBlue),
                         showing(drawings::secondTrialLine(1, 100, 300), kBlue)};
    // The pen is background ^ colour, here 0 ^ 0xFF0000, and white ^ 0xFF0000 shows as 0x00FFFF.
    QTest::newRow("black background, Button1")
        << QByteArray("[Colors]\nBackGroundOfGraph=0\n") << "1" << QSize(300, 200)
        << ExpectedLines{showing(diagonal, 0x00FFFF), showing(first, 0x00FFFF)};
    // Button1's pen is 0x123456 ^ 0xFF0000 = 0xED3456, which shows on white as 0x12CBA9; Button2's
    // is 0x12CB56, which shows as 0xED34A9. On the diagonal the background enters twice and drops
    // out, so red remains.
    QTest::newRow("background $123456, Button1, Button2: red diagonal all the same")
        << QByteArray("[Colors]\nBackGroundOfGraph=$123456\n") << "12" << QSize(300, 200)
        << ExpectedLines{showing(diagonal, kRed), showing(first, 0x12CBA9),
                         showing(second, 0xED34A9)};
}

void TestDrawing::trialLinesFollowTheirButtons() {
    QFETCH(QByteArray, ini);
    QFETCH(QString, presses);
    QFETCH(QSize, area);
    QFETCH(ExpectedLines, lines);
    WindowFixture fixture;
    fixture.writeIni(ini);
    DialogRecorder boxes;
    TQMW260f1& f = fixture.create();
    f.Image1.Canvas().Pen = {pmCopy, 0x000000};

    // The string is played from left to right; '1' presses Button1 and any other character presses
    // Button2.
    for (const QChar press : presses) click(press == '1' ? f.Button1 : f.Button2);
    COMPARE_SURFACES(surfaceOf(f), *whiteWithLines(area.width(), area.height(), lines));
    QVERIFY(boxes.shown.empty());
}

void TestDrawing::otherTrialLineTypeOnlySetsThePen() {
    WindowFixture fixture;
    fixture.writeIni("[Colors]\nBackGroundOfGraph=$123456\n");
    DialogRecorder boxes;
    TQMW260f1& f = fixture.create();
    drawBusyBackground(f);
    const auto before = copyOf(surfaceOf(f));
    f.Image1.Canvas().Pen = {pmCopy, 0x000000};

    // Type 2 is neither of the two lines used by the buttons. The pen is still set, to background
    // ^ colour = 0x123456 ^ 0x00FF00 = 0x12CB56, but nothing is drawn, not even the diagonal.
    f.DrawTrialLine(2, 0x00FF00);
    COMPARE_SURFACES(surfaceOf(f), *before);
    QCOMPARE(f.Image1.Canvas().Pen.Mode, pmXor);
    QCOMPARE(f.Image1.Canvas().Pen.Color, TGraphicsColor{0x123456 ^ 0x00FF00});
    QVERIFY(boxes.shown.empty());
}

void TestDrawing::colourFanShowsTheConfiguredColours_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<ExpectedLines>("lines");
    // The values are pens, used as they are configured, so showing() is not applied: 805375, which
    // is 0x0C49FF, appears on white as 0xF3B600. A zero pen flips nothing and its line is left
    // out, while the index still moves on so that later pens keep their own end points.
    const auto fan = [](std::vector<TGraphicsColor> pens) {
        ExpectedLines lines;
        for (std::size_t i = 0; i < pens.size(); ++i)
            if (pens[i] != 0) lines.push_back({{0, 0}, drawings::kFanEnds.at(i), pens[i]});
        return lines;
    };
    const std::vector<TGraphicsColor> defaults = {805375,   30386,    45699,
                                                  16714804, 16714958, 16746508};
    QTest::newRow("defaults") << QByteArray() << fan(defaults);
    QTest::newRow("background does not matter")
        << QByteArray("[Colors]\nBackGroundOfGraph=0\n") << fan(defaults);
    QTest::newRow("Point0 0: first line invisible")
        << QByteArray("[Colors]\nPoint0=0\n")
        << fan({0, 30386, 45699, 16714804, 16714958, 16746508});
    // Line2 is given the value 7, which is missing from the expected pens, so a fan line that took
    // its colour from Line2 would fail the comparison.
    const QByteArray byHand =
        "[Colors]\nPoint0=1\nPoint1=2\nPoint2=4\nLine0=$FF\nLine1=$FF00\nLine2=7\nLine3=$FF0000\n";
    QTest::newRow("all set by hand") << byHand << fan({1, 2, 4, 0xFF, 0xFF00, 0xFF0000});
}

void TestDrawing::colourFanShowsTheConfiguredColours() {
    QFETCH(QByteArray, ini);
    QFETCH(ExpectedLines, lines);
    WindowFixture fixture;
    fixture.writeIni(ini);
    DialogRecorder boxes;
    TQMW260f1& f = fixture.create();
    f.Image1.Canvas().Pen = {pmCopy, 0x000000};

    click(f.Button3);
    COMPARE_SURFACES(surfaceOf(f), *whiteWithLines(300, 200, lines));
    click(f.Button3);
    COMPARE_SURFACES(surfaceOf(f), *reference::solidSurface(300, 200, kWhite));
    QVERIFY(boxes.shown.empty());
}

void TestDrawing::barsReplaceTheirRows_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QSize>("area");
    QTest::addColumn<ExpectedBars>("bars");
    // The last bar as far as the drawing area reaches.
    const auto [first, second, third, last] = drawings::kBars;
    // A structured binding cannot be captured directly before C++20, so its value is copied into
    // the closure under the same name.
    const auto lastTo = [last = last](int64_t bottom) {
        return drawings::Bar{last.top, bottom, last.colour};
    };
    QTest::newRow("defaults: last bar cut")
        << QByteArray() << QSize(300, 200)
        << ExpectedBars{first, second, third, lastTo(200)};
    QTest::newRow("background does not matter")
        << QByteArray("[Colors]\nBackGroundOfGraph=$00FF00\n") << QSize(300, 200)
        << ExpectedBars{first, second, third, lastTo(200)};
    // Bars that start at or below the bottom edge are left out of the list, and only the last bar
    // is ever shortened.
    QTest::newRow("100 high: two bars") << QByteArray("[DrawingArea]\nHeight=100\n")
                                        << QSize(300, 100) << ExpectedBars{first, second};
    QTest::newRow("400 x 100") << QByteArray("[DrawingArea]\nWidth=400\nHeight=100\n")
                               << QSize(400, 100) << ExpectedBars{first, second};
    QTest::newRow("100 x 300") << QByteArray("[DrawingArea]\nWidth=100\nHeight=300\n")
                               << QSize(100, 300)
                               << ExpectedBars{first, second, third, last};
    // The bottom of a bar is the first row no longer painted: with bottom 171 only row 170 of the
    // last bar is left.
    QTest::newRow("171 high: one row of the last bar")
        << QByteArray("[DrawingArea]\nHeight=171\n") << QSize(300, 171)
        << ExpectedBars{first, second, third, lastTo(171)};
    QTest::newRow("300 high: last bar whole")
        << QByteArray("[DrawingArea]\nHeight=300\n") << QSize(300, 300)
        << ExpectedBars{first, second, third, last};
}

void TestDrawing::barsReplaceTheirRows() {
    QFETCH(QByteArray, ini);
    QFETCH(QSize, area);
    QFETCH(ExpectedBars, bars);
    WindowFixture fixture;
    fixture.writeIni(ini);
    DialogRecorder boxes;
    TQMW260f1& f = fixture.create();
    QCOMPARE(QSize(surfaceOf(f).Width(), surfaceOf(f).Height()), area);
    // Puts marks on the surface first. Within the bars' rows they must vanish completely, and on
    // the rows between bars they must survive, which would not show on plain white.
    click(f.Button1);
    click(f.buSomeShapes);
    // The copy has to be taken after the marks and before Button4, since the bars are then painted
    // into it by the reference.
    auto expected = copyOf(surfaceOf(f));

    click(f.Button4);
    for (const drawings::Bar& bar : bars)
        reference::paintRows(*expected, bar.top, bar.bottom, bar.colour);
    COMPARE_SURFACES(surfaceOf(f), *expected);
    // The brush colour left behind is the same in every row of the table, including those where
    // only two bars fit on the surface.
    QCOMPARE(f.Image1.Canvas().Brush.Color, TGraphicsColor{0x0000FF});
    QVERIFY(boxes.shown.empty());
}

void TestDrawing::exclusiveOrCommandTwiceRestoresBusySurface_data() {
    // Only commands that flip pixels at fixed places belong here. Button4 overwrites its rows and
    // Button5 picks new places on each press, so neither restores the surface when pressed twice.
    QTest::addColumn<QString>("button");
    QTest::newRow("Do Some Shapes") << "buSomeShapes";
    QTest::newRow("Button1") << "Button1";
    QTest::newRow("Button2") << "Button2";
    QTest::newRow("Button3") << "Button3";
}

void TestDrawing::exclusiveOrCommandTwiceRestoresBusySurface() {
    QFETCH(QString, button);
    WindowFixture fixture;
    DialogRecorder boxes;
    TQMW260f1& f = fixture.create();
    // Any name other than the first three selects Button3, so a new row in the table needs its own
    // branch here. The result is a reference to the form's own button, not a copy.
    TButton& pressed = button == "buSomeShapes" ? f.buSomeShapes
                       : button == "Button1"    ? f.Button1
                       : button == "Button2"    ? f.Button2
                                                : f.Button3;
    drawBusyBackground(f);
    const auto before = copyOf(surfaceOf(f));

    click(pressed);
    // Without this check a command that did nothing would pass. Button2, Button3 and the squares
    // are already part of the background, so their first press removes those marks and the second
    // brings them back.
    QVERIFY(!(surfaceOf(f) == *before));
    click(pressed);
    COMPARE_SURFACES(surfaceOf(f), *before);
    QVERIFY(boxes.shown.empty());
}

// The class with Q_OBJECT is defined in a .cpp, so the code moc generates for it has to be
// included below, after the class definition; without it the link fails.
QTEST_MAIN(TestDrawing)
#include "test_drawing.moc"
