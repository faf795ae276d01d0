/*
 * Keeps a picture as packed 0xRRGGBB pixels, top row first, and builds, reads, compares and saves
 * such pictures. Callers count y from the bottom row up: at() and picture_of() turn it round in
 * the same way, while save_png() writes the rows as stored, since PNG too starts at the top. The
 * pixels are in a shared const vector, so images can share them without one changing another's.
 */
#include "image.h"
#include "fail.h"

#include <png.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ostream>

namespace harness {
namespace {

// Channels must be within 0 to 255, or they spill into their neighbours. (255, 128, 0) gives
// 0xff8000.
uint32_t packed(Rgb colour)
{
    return uint32_t(colour.r) << 16 | uint32_t(colour.g) << 8 | uint32_t(colour.b);
}

}  // namespace

// As the rasteriser converts: the single-precision product, rounded to
// nearest with ties to even (0.3 gives 76, 0.1 gives 26).
int channel(double intensity)
{
    float clamped = intensity < 0 ? 0.0f : intensity > 1 ? 1.0f : float(intensity);
    // The product has to stay in single precision: 0.3f is slightly more than 0.3, but its product
    // rounds to exactly 76.5, a tie that goes to the even 76. In double precision it would stay
    // above the tie and give 77.
    return int(std::nearbyint(clamped * 255.0f));
}

Rgb rgb(double r, double g, double b)
{
    return {channel(r), channel(g), channel(b)};
}

std::string describe(Rgb colour)
{
    return "(" + std::to_string(colour.r) + ", " + std::to_string(colour.g) + ", " +
           std::to_string(colour.b) + ")";
}

void PrintTo(const Rgb& colour, std::ostream* out)
{
    *out << describe(colour);
}

Image::Image(int width, int height, std::vector<uint32_t> pixels)
    : width_(width),
      height_(height),
      pixels_(std::make_shared<const std::vector<uint32_t>>(std::move(pixels)))
{
    // Checks pixels_, as the parameter has been moved from by now. Negative sizes are ruled out
    // before the casts to size_t would make them huge.
    if (width < 0 || height < 0 || pixels_->size() != size_t(width) * size_t(height))
        fail("an image of " + std::to_string(width) + " by " + std::to_string(height) +
             " pixels made of " + std::to_string(pixels_->size()));
}

Rgb Image::at(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        fail("pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") outside the " +
             std::to_string(width_) + " by " + std::to_string(height_) + " image");
    // In an image 4 wide and 3 high, (1, 0) is index (3 - 1 - 0) * 4 + 1 = 9, in the last stored
    // row.
    uint32_t pixel = (*pixels_)[size_t(height_ - 1 - y) * size_t(width_) + size_t(x)];
    return {int(pixel >> 16 & 0xff), int(pixel >> 8 & 0xff), int(pixel & 0xff)};
}

bool Image::operator==(const Image& other) const
{
    if (width_ != other.width_ || height_ != other.height_)
        return false;
    // The sizes agree here, so if one is empty both are, and no pixels are looked at. Images
    // sharing one vector are equal without a comparison of pixels.
    return empty() || pixels_ == other.pixels_ || *pixels_ == *other.pixels_;
}

void Image::save_png(const std::string& path) const
{
    if (empty())
        fail("cannot write " + path + ": the image is empty");
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        fail("cannot write " + path + ": " + std::strerror(errno));
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error in the calls below by jumping back here, with setjmp then returning
    // non-zero. The file is closed before fail() throws.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        fail("cannot encode " + path);
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(width_), png_uint_32(height_), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(size_t(width_) * 3);
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            uint32_t pixel = (*pixels_)[size_t(y) * size_t(width_) + size_t(x)];
            row[size_t(x) * 3] = png_byte(pixel >> 16);
            row[size_t(x) * 3 + 1] = png_byte(pixel >> 8);
            row[size_t(x) * 3 + 2] = png_byte(pixel);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

Image picture_of(int width, int height, const std::function<Rgb(int x, int y)>& pixel)
{
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    // The same turn as in at(), so the colour given for (x, y) is the one at(x, y) reads back.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[size_t(height - 1 - y) * size_t(width) + size_t(x)] = packed(pixel(x, y));
    return Image(width, height, std::move(pixels));
}

Image marked_picture(const Image& seen, const std::function<bool(int x, int y)>& is_wrong)
{
    return picture_of(seen.width(), seen.height(), [&](int x, int y) {
        if (is_wrong(x, y))
            return Rgb{255, 0, 0};
        Rgb c = seen.at(x, y);
        // The weights add up to 100, so dividing by 400 leaves a quarter of the brightness: white
        // becomes 63, against which the pure red stands out.
        int dim_grey = (c.r * 30 + c.g * 59 + c.b * 11) / 400;
        return Rgb{dim_grey, dim_grey, dim_grey};
    });
}

// GoogleTest finds this by its name and prints the short text when a comparison of images fails.
void PrintTo(const Image& image, std::ostream* out)
{
    if (image.empty())
        *out << "no picture";
    else
        *out << "a " << image.width() << " by " << image.height() << " picture";
}

}  // namespace harness
