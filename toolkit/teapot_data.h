// The teapot's shape: bicubic Bezier patches, drawn by draw_solid_teapot.
#pragma once

namespace toolkit {

constexpr int teapot_patch_count = 32;

// Sixteen control points (x, y, z) per patch, four rows of four.
extern const float teapot_patches[teapot_patch_count][16][3];

}  // namespace toolkit
