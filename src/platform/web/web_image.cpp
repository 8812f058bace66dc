// The image control: a <canvas> that shows the bitmap at its top-left corner at the device pixel
// ratio, nearest neighbour, and the window's background where the bitmap does not reach. Only
// the changed rectangles are handed to the page, when events are next processed.
#include "platform/web/web_backend.h"

#include <algorithm>
#include <vector>

namespace platform::web {
namespace {

class Image;

// The images with changes not yet shown.
std::vector<Image*>& invalidatedImages() {
    static std::vector<Image*> images;
    return images;
}

class Image final : public ControlElement<backend::ImagePeer> {
public:
    explicit Image(int32_t window) : ControlElement(window, kImage) {}

    ~Image() override {
        auto& images = invalidatedImages();
        images.erase(std::remove(images.begin(), images.end(), this), images.end());
    }

    void SetPicture(const TBitmap* bitmap) override {
        picture_ = bitmap;
        changed_.clear();
        qmw_image_set_picture(Element(), bitmap != nullptr ? bitmap->Width() : 0,
                              bitmap != nullptr ? bitmap->Height() : 0);
        if (bitmap != nullptr) Invalidate({Rect(0, 0, bitmap->Width(), bitmap->Height())});
    }

    void Invalidate(const std::vector<TRect>& changed) override {
        if (picture_ == nullptr) return;
        const TRect whole = Rect(0, 0, picture_->Width(), picture_->Height());
        for (const TRect& r : changed) {
            const TRect shown = Rect(std::max(r.Left, whole.Left), std::max(r.Top, whole.Top),
                                     std::min(r.Right, whole.Right),
                                     std::min(r.Bottom, whole.Bottom));
            if (!shown.IsEmpty()) changed_.push_back(shown);
        }
        auto& images = invalidatedImages();
        if (!changed_.empty() && std::find(images.begin(), images.end(), this) == images.end())
            images.push_back(this);
    }

    uint64_t PaintedPixels() const override { return painted_; }

    void Paint() {
        for (const TRect& r : changed_) put(r);
        changed_.clear();
    }

private:
    // The canvas takes red, green, blue and alpha bytes; the bitmap holds 0xFFRRGGBB words. In
    // the page's little-endian memory those bytes are a colour's $00BBGGRR word with the alpha
    // on top, so each pixel is converted as one word.
    void put(const TRect& r) {
        const int32_t width = r.Right - r.Left;
        const int32_t height = r.Bottom - r.Top;
        rgba_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        uint32_t* out = rgba_.data();
        for (int32_t y = r.Top; y < r.Bottom; ++y) {
            const TPixel* in = picture_->ScanLine(y) + r.Left;
            for (int32_t x = 0; x < width; ++x)
                *out++ = 0xFF000000u | static_cast<uint32_t>(ColorFromPixel(in[x]));
        }
        painted_ += static_cast<uint64_t>(qmw_image_put(
            Element(), reinterpret_cast<const uint8_t*>(rgba_.data()), r.Left, r.Top, width, height));
    }

    const TBitmap* picture_ = nullptr;
    std::vector<TRect> changed_;
    std::vector<uint32_t> rgba_;
    uint64_t painted_ = 0;
};

}  // namespace

std::unique_ptr<backend::ImagePeer> MakeImagePeer(int32_t window) {
    return std::make_unique<Image>(window);
}

void PaintInvalidatedImages() {
    std::vector<Image*> images;
    images.swap(invalidatedImages());
    for (Image* image : images) image->Paint();
}

}  // namespace platform::web
