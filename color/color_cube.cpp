// The color cube's tables and the routine that draws it.
#include "color_cube.h"

#include <GL/gl.h>

namespace color_cube {

namespace {

// One corner, normal or colour a line.
// clang-format off
// Corner positions (x, y, z).
const GLfloat vertices[8][3] = {
    {0.5f, -0.5f, -0.5f},
    {0.5f, 0.5f, -0.5f},
    {0.5f, 0.5f, 0.5f},
    {0.5f, -0.5f, 0.5f},
    {-0.5f, -0.5f, 0.5f},
    {-0.5f, 0.5f, 0.5f},
    {-0.5f, 0.5f, -0.5f},
    {-0.5f, -0.5f, -0.5f},
};

// Unit face normals (x, y, z): +x, -x, +y, -y, +z, -z.
const GLfloat normals[6][3] = {
    {1.0f, 0.0f, 0.0f},
    {-1.0f, 0.0f, 0.0f},
    {0.0f, 1.0f, 0.0f},
    {0.0f, -1.0f, 0.0f},
    {0.0f, 0.0f, 1.0f},
    {0.0f, 0.0f, -1.0f},
};

// One color per corner (red, green, blue), color i with corner i: blue,
// cyan, white, magenta, red, yellow, green, white. No corner is black.
const GLfloat colors[8][3] = {
    {0.0f, 0.0f, 1.0f},
    {0.0f, 1.0f, 1.0f},
    {1.0f, 1.0f, 1.0f},
    {1.0f, 0.0f, 1.0f},
    {1.0f, 0.0f, 0.0f},
    {1.0f, 1.0f, 0.0f},
    {0.0f, 1.0f, 0.0f},
    {1.0f, 1.0f, 1.0f},
};
// clang-format on

}  // namespace

void draw_cube()
{
    // Faces in drawing order: planes x = 0.5, x = -0.5, z = 0.5, z = -0.5,
    // y = 0.5, y = -0.5. Seen from outside, the first, second and last run
    // counter-clockwise and the other three clockwise, which matters only
    // under two-sided lighting.
    const int face_normal[6] = {0, 1, 4, 5, 2, 3};
    // clang-format off
    const int face_corners[6][4] = {
        {0, 1, 2, 3},
        {4, 5, 6, 7},
        {4, 5, 2, 3},
        {0, 1, 6, 7},
        {1, 2, 5, 6},
        {0, 3, 4, 7},
    };
    // clang-format on

    glBegin(GL_QUADS);
    for (int face = 0; face < 6; ++face) {
        const int* corners = face_corners[face];
        glColor3fv(colors[corners[0]]);
        glNormal3fv(normals[face_normal[face]]);
        glVertex3fv(vertices[corners[0]]);
        for (int i = 1; i < 4; ++i) {
            glColor3fv(colors[corners[i]]);
            glVertex3fv(vertices[corners[i]]);
        }
    }
    glEnd();
}

}  // namespace color_cube
