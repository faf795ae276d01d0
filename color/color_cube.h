// The color cube both color programs draw: a cube of edge 1 centred at the
// origin whose eight corners carry eight colors, one normal per face.
#pragma once

#include <GL/gl.h>

// Corner positions (x, y, z).
extern const GLfloat cube_vertices[8][3];
// Unit face normals (x, y, z): +x, -x, +y, -y, +z, -z.
extern const GLfloat cube_normals[6][3];
// One color per corner (red, green, blue); color i goes with corner i.
extern const GLfloat cube_colors[8][3];

// Sends the six faces as one batch of quads, each corner preceded by its
// own color and each face's first corner also by the face's normal. With
// color-material tracking on, the colors become the diffuse reflectance.
void draw_cube();
