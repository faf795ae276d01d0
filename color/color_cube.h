// The color cube both color programs draw: a cube of edge 1 centred at the
// origin whose eight corners carry eight colors, one normal per face.
#pragma once

namespace color_cube {

// Sends the six faces as one batch of quads, each corner preceded by its
// own color and each face's first corner also by the face's normal. With
// color-material tracking on, the colors become the diffuse reflectance.
void draw_cube();

}  // namespace color_cube
