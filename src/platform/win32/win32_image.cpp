// The image control: a child window that shows the bitmap's own pixels from its top-left corner
// at its form's scale, and the form's background where the bitmap does not reach. The bitmap's
// rows are 0xFFRRGGBB words, top row first: a top-down 32-bit DIB as it is. At 100 % that is
// handed to SetDIBitsToDevice without a copy; at any other scale each device pixel shows the
// bitmap pixel under its middle (nearest neighbour: at 200 % an exact 2 x 2 block, at 125 % or
// 150 % blocks of one and two pixels), copied so into a DIB of device pixels, so that the same
// device pixel always shows the same bitmap pixel, however the repainted rectangles fall. Only
// the rectangles of the update region are painted, so a step of the animation repaints two
// small squares, not the area between them.
#include "platform/win32/win32_controls.h"
#include "platform/win32/win32_form.h"

#include <oleacc.h>

#include <algorithm>
#include <vector>

namespace platform::win32 {
namespace {

// How the device pixels of the control show the bitmap's pixels at a DPI.
class Mapping {
public:
    explicit Mapping(UINT dpi) : dpi_(std::max<UINT>(dpi, 1)) {}
    bool OneToOne() const { return dpi_ == kDesignDpi; }
    // The bitmap pixel under the middle of device pixel d (d >= 0): floor((d + 1/2) * 96 / dpi).
    int32_t SourceOf(int32_t d) const {
        return static_cast<int32_t>((2 * int64_t{d} + 1) * kDesignDpi / (2 * int64_t{dpi_}));
    }
    // The first device pixel that shows bitmap pixel x (0 <= x), or the end of those that show
    // the pixels before x: the least d with (d + 1/2) * 96 / dpi >= x.
    int32_t FirstDeviceOf(int32_t x) const {
        const int64_t twice = 2 * int64_t{x} * dpi_ - kDesignDpi;  // (d * 2 * 96 >= this)
        if (twice <= 0) return 0;
        const int64_t step = 2 * int64_t{kDesignDpi};
        return static_cast<int32_t>(std::min<int64_t>((twice + step - 1) / step, INT32_MAX));
    }

private:
    UINT dpi_;
};

// The device pixels that show the bitmap's rectangle, which is clipped to the bitmap first.
RECT DeviceRectOf(const TRect& r, const Mapping& mapping, LONG width, LONG height) {
    return RECT{mapping.FirstDeviceOf(std::clamp<int32_t>(r.Left, 0, width)),
                mapping.FirstDeviceOf(std::clamp<int32_t>(r.Top, 0, height)),
                mapping.FirstDeviceOf(std::clamp<int32_t>(r.Right, 0, width)),
                mapping.FirstDeviceOf(std::clamp<int32_t>(r.Bottom, 0, height))};
}

// The union of the rectangles, or null where the system has no room for it.
HRGN RegionOf(const std::vector<RECT>& rects) {
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    for (const RECT& r : rects) {
        HRGN rect = region != nullptr ? CreateRectRgn(r.left, r.top, r.right, r.bottom) : nullptr;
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
    explicit Image(const Form& form)
        : ChildPeer(MakeChild(kImageClass, WS_DISABLED, 0, form.Handle(), this)), form_(form) {}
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
        if (picture_ == nullptr) return;
        const Mapping mapping = mappingNow();
        std::vector<RECT> shown;
        for (const TRect& r : changed)
            shown.push_back(DeviceRectOf(r, mapping, picture_->Width(), picture_->Height()));
        HRGN region = RegionOf(shown);
        InvalidateRgn(hwnd_, region, FALSE);  // without a region, the whole control
        if (region != nullptr) DeleteObject(region);
    }

    uint64_t PaintedPixels() const override { return paintedPixels_; }

    void Paint();

protected:
    LONG accessibleRole() const override { return ROLE_SYSTEM_GRAPHIC; }

private:
    Mapping mappingNow() const { return Mapping(form_.Dpi()); }
    void paintRect(HDC dc, const RECT& r, const Mapping& mapping) const;
    void paintPicture(HDC dc, const RECT& shown) const;
    void paintScaledPicture(HDC dc, const RECT& shown, const Mapping& mapping) const;

    // The form outlives its controls, which are members of the form's class.
    const Form& form_;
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
    const Mapping mapping = mappingNow();
    for (const RECT& r : rects) {
        paintRect(dc, r, mapping);
        paintedPixels_ +=
            static_cast<uint64_t>(r.right - r.left) * static_cast<uint64_t>(r.bottom - r.top);
    }
    EndPaint(hwnd_, &ps);
}

void Image::paintRect(HDC dc, const RECT& r, const Mapping& mapping) const {
    const LONG width = picture_ != nullptr ? mapping.FirstDeviceOf(picture_->Width()) : 0;
    const LONG height =
        picture_ != nullptr && width > 0 ? mapping.FirstDeviceOf(picture_->Height()) : 0;
    const RECT shown{r.left, r.top, std::min(r.right, width), std::min(r.bottom, height)};
    if (shown.right > shown.left && shown.bottom > shown.top) {
        if (mapping.OneToOne())
            paintPicture(dc, shown);
        else
            paintScaledPicture(dc, shown, mapping);
    }
    // The background right of the picture, and below it.
    const HBRUSH background = GetSysColorBrush(COLOR_BTNFACE);
    const RECT right{std::max(r.left, width), r.top, r.right, r.bottom};
    const RECT below{r.left, std::max(r.top, height), std::min(r.right, width), r.bottom};
    if (right.right > right.left) FillRect(dc, &right, background);
    if (below.right > below.left && below.bottom > below.top) FillRect(dc, &below, background);
}

// Rows of pixels, rowWidth apart in memory, shown from their column sourceLeft in the device
// rectangle. They are passed as a DIB of their own, rowWidth wide and exactly as high as the
// rectangle, so that the source is all of that DIB's rows, whichever way up the call counts them.
void ShowPixels(HDC dc, const RECT& at, LONG sourceLeft, LONG rowWidth, const TPixel* firstRow) {
    const LONG rows = at.bottom - at.top;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = rowWidth;
    info.bmiHeader.biHeight = -rows;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(dc, at.left, at.top, static_cast<DWORD>(at.right - at.left),
                      static_cast<DWORD>(rows), sourceLeft, 0, 0, static_cast<UINT>(rows), firstRow,
                      &info, DIB_RGB_COLORS);
}

void Image::paintPicture(HDC dc, const RECT& shown) const {
    ShowPixels(dc, shown, shown.left, picture_->Width(), picture_->ScanLine(shown.top));
}

void Image::paintScaledPicture(HDC dc, const RECT& shown, const Mapping& mapping) const {
    const LONG width = shown.right - shown.left;
    const LONG rows = shown.bottom - shown.top;
    std::vector<int32_t> columns(static_cast<std::size_t>(width));
    for (LONG x = 0; x < width; ++x)
        columns[static_cast<std::size_t>(x)] = mapping.SourceOf(shown.left + x);
    std::vector<TPixel> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(rows));
    TPixel* out = pixels.data();
    for (LONG y = 0; y < rows; ++y) {
        const TPixel* row = picture_->ScanLine(mapping.SourceOf(shown.top + y));
        for (const int32_t column : columns) *out++ = row[column];
    }
    ShowPixels(dc, shown, 0, width, pixels.data());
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

std::unique_ptr<backend::ImagePeer> MakeImage(const Form& form) {
    return std::make_unique<Image>(form);
}

}  // namespace platform::win32
