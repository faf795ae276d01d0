// A window's pixels as a test sees them, and the 8-bit values the colour
// buffer holds for an intensity.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace harness {

struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
    bool operator==(const Rgb& other) const { return r == other.r && g == other.g && b == other.b; }
    bool operator!=(const Rgb& other) const { return !(*this == other); }
};

// 8-bit value a colour-buffer channel holds for an intensity in [0, 1].
int channel(double intensity);
Rgb rgb(double r, double g, double b);

// For messages: "(r, g, b)". GoogleTest prints an Rgb so too.
std::string describe(Rgb colour);
void PrintTo(const Rgb& colour, std::ostream* out);

// Coordinates follow OpenGL's window convention: (0, 0) is the bottom-left
// pixel and y grows upward. An image never changes once made, so copies
// share its pixels.
class Image {
public:
    Image() = default;
    // pixels: 0xRRGGBB, top row first.
    Image(int width, int height, std::vector<uint32_t> pixels);
    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return width_ == 0 || height_ == 0; }
    Rgb at(int x, int y) const;
    bool operator==(const Image& other) const;
    bool operator!=(const Image& other) const { return !(*this == other); }
    void save_png(const std::string& path) const;

private:
    int width_ = 0;
    int height_ = 0;
    std::shared_ptr<const std::vector<uint32_t>> pixels_;  // 0xRRGGBB, top row first
};

// A width by height picture whose pixel (x, y) is pixel(x, y).
Image picture_of(int width, int height, const std::function<Rgb(int x, int y)>& pixel);

// A picture of where seen is wrong: the pixels is_wrong names in full red,
// every other one in seen's own grey dimmed to a quarter, so that the wrong
// ones stand out and the scene around them still shows.
Image marked_picture(const Image& seen, const std::function<bool(int x, int y)>& is_wrong);

// GoogleTest prints an Image by its size ("a 500 by 400 picture"); what
// differs between two is for a comparison to say (tests/pictures.h).
void PrintTo(const Image& image, std::ostream* out);

}  // namespace harness
