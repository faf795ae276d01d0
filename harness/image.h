// A window's pixels as a test sees them, and the 8-bit values the colour
// buffer holds for an intensity.
#pragma once

#include <cstdint>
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

// Coordinates follow OpenGL's window convention: (0, 0) is the bottom-left
// pixel and y grows upward.
class Image {
public:
    Image() = default;
    // pixels: 0xRRGGBB, top row first.
    Image(int width, int height, std::vector<uint32_t> pixels);
    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return pixels_.empty(); }
    Rgb at(int x, int y) const;
    bool operator==(const Image& other) const;
    bool operator!=(const Image& other) const { return !(*this == other); }
    void save_png(const std::string& path) const;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<uint32_t> pixels_;  // 0xRRGGBB, top row first
};

}  // namespace harness
