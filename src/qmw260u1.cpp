#include "qmw260u1.h"

#include "platform/clipbrd.h"
#include "platform/dialogs.h"
#include "platform/inifiles.h"

#include <algorithm>
#include <limits>
#include <vector>

using namespace platform;

TQMW260f1* QMW260f1 = nullptr;

namespace {

const std::string kVersion = "28 Oct 17b";

// Set by the build (QMW260_ONLINE_URL); the page that goes with the program.
const std::string kOnlineLink = QMW260_ONLINE_URL;

// The window as designed; the settings replace its position and size at creation.
constexpr TBounds kWindowDesign{512, 111, 574, 436};

const std::vector<std::string> kMemoLines = {
    "Click \"Button6-fast\" several times rapidly",
    "and it will show you something I'd never",
    "realized: The \"restart\" of the procedure",
    "\"interrupts\" (not in the narrow sense) the",
    "original procedure's execution. 's \"waiting to",
    "be removed\" shapes stay on the screen until",
    "the newly invoked instance of the procedure",
    "completes. Only then does the earlier ",
    "procedure resume, eventually leading to all",
    "shapes being erased. How cool!",
};

// A coordinate moved by an offset, held at the ends of the 32-bit range instead of wrapping, so
// a figure far off the surface stays off it.
int32_t shifted(int32_t coordinate, int32_t offset) {
    const int64_t moved = int64_t{coordinate} + offset;
    return static_cast<int32_t>(std::clamp<int64_t>(moved, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

}  // namespace

TQMW260f1::TQMW260f1() {
    loadDesign();
    OnCreate = [this] { FormCreate(); };
    OnActivate = [this] { FormActivate(); };
    OnClose = [this] { FormClose(); };
}

void TQMW260f1::loadDesign() {
    SetLeft(kWindowDesign.Left);
    SetTop(kWindowDesign.Top);
    SetWidth(kWindowDesign.Width);
    SetHeight(kWindowDesign.Height);
    SetCaption("QMW260f1");

    struct ButtonDesign {
        TButton& button;
        TBounds bounds;
        const char* caption;
        void (TQMW260f1::*click)();
    };
    const ButtonDesign buttons[] = {
        {buQuit, {440, 16, 85, 25}, "Quit", &TQMW260f1::buQuitClick},
        {buOnlineLink, {440, 48, 115, 25}, "Prep Paste URL", &TQMW260f1::buOnlineLinkClick},
        {buSomeShapes, {432, 144, 131, 25}, "Do Some Shapes", &TQMW260f1::buSomeShapesClick},
        {Button1, {336, 80, 85, 25}, "Button1", &TQMW260f1::Button1Click},
        {Button2, {336, 112, 85, 25}, "Button2", &TQMW260f1::Button2Click},
        {Button3, {336, 144, 85, 25}, "Button3", &TQMW260f1::Button3Click},
        {Button4, {336, 176, 85, 25}, "Button4", &TQMW260f1::Button4Click},
        {Button5, {336, 208, 85, 25}, "Button5", &TQMW260f1::Button5Click},
        {Button6, {336, 240, 85, 25}, "Button6-fast", &TQMW260f1::Button6Click},
        {Button7, {336, 272, 85, 25}, "Button6-slow", &TQMW260f1::Button7Click},
        {Button8, {432, 176, 128, 25}, "Clear Drawing Area", &TQMW260f1::Button8Click},
    };
    int tabOrder = 0;
    for (const ButtonDesign& d : buttons) {
        d.button.SetBounds(d.bounds);
        d.button.SetCaption(d.caption);
        d.button.SetTabOrder(tabOrder++);
        d.button.OnClick = [this, click = d.click] { (this->*click)(); };
    }
    Image1.SetBounds({8, 40, 130, 90});
    Image1.SetAccessibleName("Drawing area");
    Memo1.SetBounds({8, 256, 311, 167});
    Memo1.SetAccessibleName("Explanation");
    Memo1.SetTabOrder(tabOrder);
    Memo1.SetLines(kMemoLines);

    // Later controls of the design lie above earlier ones where they overlap, as a drawing
    // area made wider than designed does with the buttons beside it.
    for (TControl* control : std::initializer_list<TControl*>{
             &buQuit, &buOnlineLink, &Image1, &buSomeShapes, &Button1, &Button2, &Button3,
             &Button4, &Button5, &Button6, &Button7, &Button8, &Memo1})
        control->Raise();
}

// ---------------------------------------------------------------------------------------------
// Creation, activation and closing

void TQMW260f1::FormCreate() {
    Application.Title = "QMW260";
    SetCaption("QMW260- Demo of Lazarus Graphics. Vers " + kVersion);
    readSettings();
    createDrawingSurface();
}

void TQMW260f1::readSettings() {
    TIniFile dfIniFile(kIniFileName);
    iImageWidth = dfIniFile.ReadInteger("DrawingArea", "Width", 300);
    iImageHeight = dfIniFile.ReadInteger("DrawingArea", "Height", 200);
    SetWidth(dfIniFile.ReadInteger("WindowPosnAndSize", "Width", 580));
    SetHeight(dfIniFile.ReadInteger("WindowPosnAndSize", "Height", 436));
    SetLeft(dfIniFile.ReadInteger("WindowPosnAndSize", "Left", 20));
    SetTop(dfIniFile.ReadInteger("WindowPosnAndSize", "Top", 20));

    clTmp = StringToColor("$FFFFFF");
    clBkg = dfIniFile.ReadInteger("Colors", "BackGroundOfGraph", clTmp);
    clTmp = StringToColor("$0C49FF");
    clPnt0 = dfIniFile.ReadInteger("Colors", "Point0", clTmp);
    clTmp = StringToColor("$0076B2");
    clPnt1 = dfIniFile.ReadInteger("Colors", "Point1", clTmp);
    clTmp = StringToColor("$00B283");
    clPnt2 = dfIniFile.ReadInteger("Colors", "Point2", clTmp);
    clTmp = StringToColor("$FF0C34");
    clLine0 = dfIniFile.ReadInteger("Colors", "Line0", clTmp);
    clTmp = StringToColor("$FF0CCE");
    clLine1 = dfIniFile.ReadInteger("Colors", "Line1", clTmp);
    // Stored as "Line3" although it is the third line colour: files already written use it.
    sTmp = "$FF880C";
    clLine2 = dfIniFile.ReadInteger("Colors", "Line3", StringToColor(sTmp));
}

void TQMW260f1::createDrawingSurface() {
    // The bitmap is made first, so that a size the machine cannot hold leaves the image
    // control as designed.
    Bitmap = std::make_unique<TBitmap>();
    Bitmap->SetSize(iImageWidth, iImageHeight);
    Image1.SetWidth(iImageWidth);
    Image1.SetHeight(iImageHeight);
    Bitmap->Canvas().Pen.Color = 0xFFFFFF;
    Bitmap->Canvas().Rectangle(0, 0, iImageWidth, iImageHeight);
    // The picture takes the pixels over; Bitmap is not used again.
    Image1.SetPicture(std::move(Bitmap));
}

void TQMW260f1::FormActivate() { buOnlineLink.SetFocus(); }

void TQMW260f1::FormClose() { writeSettings(); }

void TQMW260f1::writeSettings() {
    TIniFile dfIniFile(kIniFileName);
    dfIniFile.WriteInteger("WindowPosnAndSize", "Width", Width());
    dfIniFile.WriteInteger("WindowPosnAndSize", "Height", Height());
    dfIniFile.WriteInteger("WindowPosnAndSize", "Left", Left());
    dfIniFile.WriteInteger("WindowPosnAndSize", "Top", Top());
    dfIniFile.WriteInteger("Colors", "BackGroundOfGraph", clBkg);
}

void TQMW260f1::buQuitClick() { Close(); }

// ---------------------------------------------------------------------------------------------
// Commands

void TQMW260f1::buOnlineLinkClick() {
    Clipboard().Clear();
    Clipboard().SetAsText(kOnlineLink);
    ShowMessage(
        "A URL has been copied to your clipboard. Do a paste in a browser navigation edit box to "
        "go to related material online.");
}

void TQMW260f1::Button8Click() {
    canvas().Brush.Color = 0xFFFFFF;
    canvas().FillRect(Rect(0, 0, iImageWidth, iImageHeight));
}

void TQMW260f1::buSomeShapesClick() {
    canvas().Pen.Mode = pmXor;
    for (int32_t iCount = 0; iCount <= 10; ++iCount)
        ShapeDrawErase(0, 4, 10 + 10 * iCount, 10 + 6 * iCount, clBkg ^ clPnt0);
}

void TQMW260f1::Button1Click() { DrawTrialLine(0, 0xFF0000); }
void TQMW260f1::Button2Click() { DrawTrialLine(1, 0x00FF00); }
void TQMW260f1::Button3Click() { TestColors(); }
void TQMW260f1::Button4Click() { DrawBarsOfColor(); }
void TQMW260f1::Button5Click() { RandomlyPlacedShapes(); }
void TQMW260f1::Button6Click() { runAnimationWithBarsAndClearDisabled(10, 255, 15); }
void TQMW260f1::Button7Click() { runAnimationWithBarsAndClearDisabled(90, 25, 3); }

void TQMW260f1::runAnimationWithBarsAndClearDisabled(Byte bSleepBetween,
                                                      Byte bHowManyTimesThroughLoop,
                                                      Byte bHowManyShowAtOnce) {
    // An opaque fill over a live square would leave marks when the square is erased, and the
    // squares of the runs this one is nested in stay on the surface until those runs go on:
    // only the outermost run may enable the two buttons again.
    Button4.SetEnabled(false);
    Button8.SetEnabled(false);
    ++iAnimationsRunning;
    // Counted down and enabled again even when the run ends in an error, so the window never
    // stays crippled.
    struct EnableAgain {
        TQMW260f1& form;
        ~EnableAgain() {
            if (--form.iAnimationsRunning > 0) return;
            form.Button4.SetEnabled(true);
            form.Button8.SetEnabled(true);
        }
    } enableAgain{*this};
    RandomlyPlacedShapes2(bSleepBetween, bHowManyTimesThroughLoop, bHowManyShowAtOnce);
}

// ---------------------------------------------------------------------------------------------
// Drawing methods

void TQMW260f1::DrawLineForShape(int32_t iX0L, int32_t iY0L, int32_t iX1L, int32_t iY1L) {
    canvas().MoveTo(iX0L, iY0L);
    canvas().LineTo(iX1L, iY1L);
}

void TQMW260f1::ShapeDrawErase(Byte bWhich, Byte bSize, int32_t iX, int32_t iY,
                               TGraphicsColor clColorL) {
    TCanvas& c = canvas();
    c.Pen.Mode = pmXor;
    c.Pen.Color = clColorL;
    const int32_t b = bSize;
    switch (bWhich) {
    case 0:  // Square, clockwise from the top-left corner.
        DrawLineForShape(shifted(iX, -b), shifted(iY, -b), shifted(iX, b), shifted(iY, -b));
        c.LineTo(shifted(iX, b), shifted(iY, b));
        c.LineTo(shifted(iX, -b), shifted(iY, b));
        c.LineTo(shifted(iX, -b), shifted(iY, -b));
        break;
    case 1:  // Triangle pointing down, its apex below the centre.
        DrawLineForShape(shifted(iX, -2 * b), shifted(iY, -2 * b), shifted(iX, 2 * b),
                         shifted(iY, -2 * b));
        c.LineTo(iX, shifted(iY, 2 * b));
        c.LineTo(shifted(iX, -2 * b), shifted(iY, -2 * b));
        break;
    default:
        ShowMessage("Error in code: 17a302");
    }
}

void TQMW260f1::RandomlyPlacedShapes() {
    constexpr int bLastIndex = 10;
    CheckedArray<int32_t, 0, bLastIndex> iX;
    CheckedArray<int32_t, 0, bLastIndex> iY;
    Randomize();
    ForEachByte(0, bLastIndex, [&](Byte bCount) {
        iX[bCount] = Random(iImageWidth);
        iY[bCount] = Random(iImageHeight);
    });
    canvas().Pen.Mode = pmXor;
    ForEachByte(0, bLastIndex, [&](Byte bCount) {
        ShapeDrawErase(1, 4, iX[bCount], iY[bCount], clBkg ^ RGBToColor(15, 255, 0));
    });
}

void TQMW260f1::RandomlyPlacedShapes2(Byte bSleepBetween, Byte bHowManyTimesThroughLoop,
                                      Byte bHowManyShowAtOnce) {
    constexpr int kLastIndex = 16;  // 17 slots: one more than may show at once.
    CheckedArray<int32_t, 0, kLastIndex> iX;
    CheckedArray<int32_t, 0, kLastIndex> iY;
    CheckedArray<TGraphicsColor, 0, kLastIndex> clN;
    Byte bNextIndexToDraw;
    Byte bToErase;

    auto PickNewNumbers = [&](Byte bWhich) {
        iX[bWhich] = Random(iImageWidth);
        iY[bWhich] = Random(iImageHeight);
        clN[bWhich] = clBkg ^ Random(0xFFFFFF);
    };
    // Drawing a slot's square a second time erases it.
    auto drawSlot = [&](int slot) { ShapeDrawErase(0, 4, iX[slot], iY[slot], clN[slot]); };
    auto nextSlot = [](Byte slot) { return slot + 1 > kLastIndex ? Byte(0) : Byte(slot + 1); };
    auto pumpAndPause = [&] {
        Application.ProcessMessages();
        Sleep(bSleepBetween);
    };
    const Byte S = bHowManyShowAtOnce;

    if (S >= 16) ShowMessage("bHowManyShowAtOnce must not be >= kLastIndex");
    Randomize();
    ForEachByte(0, kLastIndex, PickNewNumbers);
    canvas().Pen.Mode = pmXor;
    bNextIndexToDraw = 0;
    if (S > 16) ShowMessage("Prmg flaw: 17a30: Can't work with that conditon");

    ForEachByte(0, S, [&](Byte bCount) {
        drawSlot(bCount);
        pumpAndPause();
    });
    bNextIndexToDraw = S + 1;
    bToErase = 0;
    ForEachByte(S + 1, bHowManyTimesThroughLoop, [&](Byte) {
        // The new square goes on before the oldest comes off, with no events in between.
        drawSlot(bNextIndexToDraw);
        drawSlot(bToErase);
        PickNewNumbers(bToErase);
        bNextIndexToDraw = nextSlot(bNextIndexToDraw);
        bToErase = nextSlot(bToErase);
        pumpAndPause();
    });
    ForEachByte(0, S, [&](Byte) {
        drawSlot(bToErase);
        bToErase = nextSlot(bToErase);
        pumpAndPause();
    });
}

void TQMW260f1::DrawTrialLine(Byte bType, TGraphicsColor clColorL) {
    TCanvas& c = canvas();
    c.Pen.Mode = pmXor;
    c.Pen.Color = clBkg ^ clColorL;
    const int32_t W = iImageWidth;
    const int32_t H = iImageHeight;
    if (bType == 0) {
        c.MoveTo(0, 0);
        c.LineTo(W, H);
        c.MoveTo(36, 0);
        c.LineTo(W, shifted(H, -32));
    } else if (bType == 1) {
        c.MoveTo(0, 0);
        c.LineTo(W, H);
        c.MoveTo(18, 0);
        c.LineTo(W, shifted(H, -16));
    }
}

void TQMW260f1::TestColors() {
    struct FanLine {
        TGraphicsColor color;
        int32_t x, y;
    };
    const FanLine fan[] = {
        {clPnt0, 200, 10},  {clPnt1, 190, 30},  {clPnt2, 180, 50},
        {clLine0, 160, 70}, {clLine1, 140, 90}, {clLine2, 120, 110},
    };
    canvas().Pen.Mode = pmXor;
    for (const FanLine& line : fan) {
        canvas().Pen.Color = line.color;
        DrawLineForShape(0, 0, line.x, line.y);
    }
}

void TQMW260f1::DrawBarsOfColor() {
    struct Bar {
        TGraphicsColor color;
        int32_t top, bottom;
    };
    const Bar bars[] = {
        {0x0000FF, 20, 50},
        {0x008000, 70, 100},
        {0xFF0000, 120, 150},
        {0x0000FF, 170, 250},
    };
    for (const Bar& bar : bars) {
        canvas().Brush.Color = bar.color;
        canvas().FillRect(Rect(0, bar.top, iImageWidth, bar.bottom));
    }
}
