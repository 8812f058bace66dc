// A program for the browser tests of the event loop: a window with a button and a white image.
// A click posts a task that paints the image red outside any handler, as a test that draws
// between events does; the loop must run it, and the repaint that it posts in turn, without
// waiting for another event.
#include "platform/backend.h"
#include "platform/forms.h"

#include <cstdlib>
#include <memory>

using namespace platform;

namespace {

class TLoopProbe : public TForm {
public:
    TLoopProbe() {
        SetWidth(200);
        SetHeight(100);
        Post.SetBounds({8, 8, 85, 25});
        Post.SetCaption("Post");
        Post.OnClick = [this] { Application.Toolkit().Post([this] { paint(0x0000FF); }); };
        Image.SetBounds({100, 8, 40, 40});
        auto picture = std::make_unique<TBitmap>();
        picture->SetSize(40, 40);
        Image.SetPicture(std::move(picture));
        paint(0xFFFFFF);
    }

    TButton Post{*this};
    TImage Image{*this};

private:
    void paint(TGraphicsColor colour) {
        Image.Canvas().Brush.Color = colour;
        Image.Canvas().FillRect(Rect(0, 0, 40, 40));
    }
};

TLoopProbe* probe = nullptr;

}  // namespace

int main() {
    Application.Initialize();
    Application.CreateForm(probe);
    Application.Run();
    return EXIT_SUCCESS;
}
