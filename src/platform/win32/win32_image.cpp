// The image control: a child window that shows the bitmap's own pixels from its top-left corner,
// one bitmap pixel on one device pixel, and the form's background where the bitmap does not
// reach. The bitmap's rows are 0xFFRRGGBB words, top row first: a top-down 32-bit DIB as it is,
// handed to SetDIBitsToDevice without a copy. Only the rectangles of the update region are
// painted, so a step of the animation repaints two small squares, not the area between them.
#include "platform/win32/win32_controls.h"

#include <vector>

namespace platform::win32 {
namespace {

// The union of the rectangles, or null where the system has no room for it.
HRGN RegionOf(const std::vector<TRect>& rects) {
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    for (const TRect& r : rects) {
        HRGN rect = region != nullptr ? CreateRectRgn(r.Left, r.Top, r.Right, r.Bottom) : nullptr;
        const bool added = rect != nullptr && CombineRgn(region, region, rect, RGN_OR) != ERROR;
        if (rect != nullptr) DeleteObject(rect);
        if (!added && region != nullptr) {
            DeleteObject(region);
            region = nullptr;
        }
    }
    return region;
}

class Image final : public ChildPeer<backend::ImagePeer> {
public:
    // Disabled, so that neither the keyboard nor a click ever gives it the focus.
    explicit Image(HWND form) : ChildPeer(MakeChild(kImageClass, WS_DISABLED, 0, form, this)) {}
    ~Image() override { SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0); }
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    void SetPicture(const TBitmap* bitmap) override {
        picture_ = bitmap;
        InvalidateRect(hwnd_, nullptr, FALSE);
    }

    // One region for all of them: each change to a window's update region is a trip to the
    // window manager's side (under Wine, to its server), and a step of the animation has two.
    void Invalidate(const std::vector<TRect>& changed) override {
        HRGN region = RegionOf(changed);
        InvalidateRgn(hwnd_, region, FALSE);  // without a region, the whole control
        if (region != nullptr) DeleteObject(region);
    }

    uint64_t PaintedPixels() const override { return paintedPixels_; }

    void Paint();

private:
    void paintRect(HDC dc, const RECT& r) const;
    void paintPicture(HDC dc, const RECT& shown) const;

    const TBitmap* picture_ = nullptr;
    uint64_t paintedPixels_ = 0;
};

// The rectangles of the window's update region, read before BeginPaint empties it.
std::vector<RECT> UpdateRectangles(HWND hwnd) {
    std::vector<RECT> rects;
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    if (region != nullptr && GetUpdateRgn(hwnd, region, FALSE) > NULLREGION) {
        const DWORD size = GetRegionData(region, 0, nullptr);
        std::vector<unsigned char> buffer(size);
        auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
        if (size > 0 && GetRegionData(region, size, data) == size) {
            const auto* first = reinterpret_cast<const RECT*>(data->Buffer);
            rects.assign(first, first + data->rdh.nCount);
        }
    }
    if (region != nullptr) DeleteObject(region);
    return rects;
}

void Image::Paint() {
    std::vector<RECT> rects = UpdateRectangles(hwnd_);
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(hwnd_, &ps);
    if (rects.empty()) rects.push_back(ps.rcPaint);
    for (const RECT& r : rects) {
        paintRect(dc, r);
        paintedPixels_ += static_cast<uint64_t>(r.right - r.left) * static_cast<uint64_t>(r.bottom - r.top);
    }
    EndPaint(hwnd_, &ps);
}

void Image::paintRect(HDC dc, const RECT& r) const {
    const LONG width = picture_ != nullptr ? picture_->Width() : 0;
    const LONG height = picture_ != nullptr && width > 0 ? picture_->Height() : 0;
    const RECT shown{r.left, r.top, std::min(r.right, width), std::min(r.bottom, height)};
    if (shown.right > shown.left && shown.bottom > shown.top) paintPicture(dc, shown);
    // The background right of the picture, and below it.
    const HBRUSH background = GetSysColorBrush(COLOR_BTNFACE);
    const RECT right{std::max(r.left, width), r.top, r.right, r.bottom};
    const RECT below{r.left, std::max(r.top, height), std::min(r.right, width), r.bottom};
    if (right.right > right.left) FillRect(dc, &right, background);
    if (below.right > below.left && below.bottom > below.top) FillRect(dc, &below, background);
}

// The rows of the shown rectangle are passed as a DIB of their own, as wide as the bitmap (so
// that its rows follow one another as in the bitmap) and exactly as high as the rectangle, so
// that the source is all of that DIB's rows, whichever way up the call counts them.
void Image::paintPicture(HDC dc, const RECT& shown) const {
    const LONG rows = shown.bottom - shown.top;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = picture_->Width();
    info.bmiHeader.biHeight = -rows;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(dc, shown.left, shown.top, static_cast<DWORD>(shown.right - shown.left),
                      static_cast<DWORD>(rows), shown.left, 0, 0, static_cast<UINT>(rows),
                      picture_->ScanLine(shown.top), &info, DIB_RGB_COLORS);
}

LRESULT CALLBACK ImageProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    auto* image = static_cast<Image*>(PeerOfWindow(hwnd, message, lParam));
    switch (message) {
    case WM_PAINT:
        if (image == nullptr) break;
        image->Paint();
        return 0;
    case WM_ERASEBKGND:
        return 1;  // every pixel is painted by WM_PAINT
    default:
        break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

void RegisterImageClass() { RegisterWindowClass(kImageClass, ImageProc, nullptr, false); }

std::unique_ptr<backend::ImagePeer> MakeImage(HWND form) { return std::make_unique<Image>(form); }

}  // namespace platform::win32
