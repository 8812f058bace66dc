// The program's one window: its controls, the settings it keeps, its click handlers and the
// drawing methods behind them.
#pragma once

#include "platform/forms.h"
#include "platform/graphics.h"
#include "platform/sysutils.h"

#include <cstdint>
#include <memory>
#include <string>

class TQMW260f1 : public platform::TForm {
public:
    using Byte = platform::Byte;
    using TGraphicsColor = platform::TGraphicsColor;

    // The name of the settings file, in the working directory at the moment of each access.
    static constexpr const char* kIniFileName = "QMW260ini.txt";

    TQMW260f1();

    platform::TButton buQuit{*this};
    platform::TButton buOnlineLink{*this};
    platform::TButton buSomeShapes{*this};
    platform::TButton Button1{*this};
    platform::TButton Button2{*this};
    platform::TButton Button3{*this};
    platform::TButton Button4{*this};
    platform::TButton Button5{*this};
    platform::TButton Button6{*this};
    platform::TButton Button7{*this};
    platform::TButton Button8{*this};
    platform::TImage Image1{*this};
    platform::TMemo Memo1{*this};

    int32_t iImageWidth = 0;
    int32_t iImageHeight = 0;
    std::unique_ptr<platform::TBitmap> Bitmap;
    std::string sTmp;
    TGraphicsColor clTmp = 0;
    TGraphicsColor clBkg = 0;
    TGraphicsColor clLine0 = 0;
    TGraphicsColor clLine1 = 0;
    TGraphicsColor clLine2 = 0;
    TGraphicsColor clPnt0 = 0;
    TGraphicsColor clPnt1 = 0;
    TGraphicsColor clPnt2 = 0;

    bool HasDesign() const override { return true; }

    // Event handlers.
    void FormCreate();
    void FormActivate();
    void FormClose();
    void buQuitClick();
    void buOnlineLinkClick();
    void buSomeShapesClick();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button6Click();
    void Button7Click();
    void Button8Click();

    // Drawing methods.
    void DrawLineForShape(int32_t iX0L, int32_t iY0L, int32_t iX1L, int32_t iY1L);
    void ShapeDrawErase(Byte bWhich, Byte bSize, int32_t iX, int32_t iY, TGraphicsColor clColorL);
    void RandomlyPlacedShapes();
    void RandomlyPlacedShapes2(Byte bSleepBetween, Byte bHowManyTimesThroughLoop,
                               Byte bHowManyShowAtOnce);
    void DrawTrialLine(Byte bType, TGraphicsColor clColorL);
    void TestColors();
    void DrawBarsOfColor();

private:
    void loadDesign();
    void readSettings();
    void writeSettings();
    void createDrawingSurface();
    void runAnimationWithBarsAndClearDisabled(Byte bSleepBetween, Byte bHowManyTimesThroughLoop,
                                              Byte bHowManyShowAtOnce);
    platform::TCanvas& canvas() { return Image1.Canvas(); }

    // How many animation runs are going, nested ones included.
    int32_t iAnimationsRunning = 0;
};

// The one window, from its creation to the end of the program.
extern TQMW260f1* QMW260f1;
