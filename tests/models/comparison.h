// What comparing a frame with a model of its picture found, for every
// model and every test that checks a frame pixel by pixel.
#pragma once

#include "harness.h"

#include <string>

namespace harness {

// For failure messages: "(r, g, b)".
inline std::string describe(Rgb c)
{
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) +
           ")";
}

struct Comparison {
    int checked = 0;          // pixels compared with the model
    int on_shape = 0;         // of those, the pixels it puts on a shape
    int wrong = 0;            // of those checked, the pixels off what it allows
    std::string first_wrong;  // the first five of them, a line each

    // Counts a wrong pixel at (x, y) that shows seen. Only the first five
    // are described, and only for them is expected() called to say what
    // the model allows there: a search may compare a great many pictures.
    template <typename Expected>
    void add_wrong(int x, int y, Rgb seen, const Expected& expected)
    {
        if (++wrong > 5)
            return;
        first_wrong += "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                       describe(seen) + ", expected " + std::string(expected()) + "\n";
    }
};

}  // namespace harness
