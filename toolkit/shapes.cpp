// Ready-made shapes: GLU quadrics, a wire cube, a torus and the teapot.
#include <cmath>

#include <GL/gl.h>
#include <GL/glu.h>

#include "teapot_data.h"
#include "toolkit.h"

namespace toolkit {
namespace {

constexpr double two_pi = 6.28318530717958647692;

GLUquadric* make_quadric(GLenum draw_style)
{
    GLUquadric* quadric = gluNewQuadric();
    if (quadric != nullptr) {
        gluQuadricDrawStyle(quadric, draw_style);
        gluQuadricNormals(quadric, GLU_SMOOTH);
    }
    return quadric;
}

// One quadric per draw style, made on first use and kept for the life of
// the process, so drawing a frame allocates nothing. Null if GLU is out of
// memory; the shape is then skipped.
GLUquadric* filled_quadric()
{
    static GLUquadric* const quadric = make_quadric(GLU_FILL);
    return quadric;
}

GLUquadric* line_quadric()
{
    static GLUquadric* const quadric = make_quadric(GLU_LINE);
    return quadric;
}

// Evaluates every teapot patch on a 14 by 14 grid. The evaluator enables
// and the grid are saved and restored around it; the maps are left loaded.
void evaluate_teapot_patches()
{
    // s runs along u and t along v, so each patch carries the whole 0..1
    // square of texture coordinates.
    static const GLfloat texture_corners[2][2][2] = {{{0, 0}, {1, 0}}, {{0, 1}, {1, 1}}};

    glPushAttrib(GL_EVAL_BIT);
    glEnable(GL_MAP2_VERTEX_3);
    glEnable(GL_MAP2_TEXTURE_COORD_2);
    glMap2f(GL_MAP2_TEXTURE_COORD_2, 0, 1, 2, 2, 0, 1, 4, 2, &texture_corners[0][0][0]);
    glMapGrid2f(14, 0, 1, 14, 0, 1);
    for (const auto& patch : teapot_patches) {
        // u runs along a row of four points, v from row to row.
        glMap2f(GL_MAP2_VERTEX_3, 0, 1, 3, 4, 0, 1, 12, 4, &patch[0][0]);
        glEvalMesh2(GL_FILL, 0, 14, 0, 14);
    }
    glPopAttrib();
}

}  // namespace

void draw_solid_sphere(double radius)
{
    if (GLUquadric* quadric = filled_quadric()) {
        gluSphere(quadric, radius, 16, 16);
    }
}

void draw_wire_sphere(double radius)
{
    if (GLUquadric* quadric = line_quadric()) {
        gluSphere(quadric, radius, 16, 16);
    }
}

void draw_wire_cube(double edge)
{
    // Corner c lies on the + side in x, y, z where bit 0, 1, 2 of c is set.
    static const int faces[6][4] = {
        {0, 4, 6, 2}, {1, 3, 7, 5},  // -x, +x
        {0, 1, 5, 4}, {2, 6, 7, 3},  // -y, +y
        {0, 2, 3, 1}, {4, 5, 7, 6},  // -z, +z
    };
    const double half = edge / 2;
    for (const auto& face : faces) {
        glBegin(GL_LINE_LOOP);
        for (int corner : face) {
            glVertex3d(corner & 1 ? half : -half, corner & 2 ? half : -half,
                       corner & 4 ? half : -half);
        }
        glEnd();
    }
}

void draw_solid_cone(double base_radius, double height)
{
    // A cylinder closing to a point; GLU draws no end discs, so the base
    // stays open.
    if (GLUquadric* quadric = filled_quadric()) {
        gluCylinder(quadric, base_radius, 0.0, height, 15, 10);
    }
}

void draw_solid_torus(double tube_radius, double ring_radius)
{
    constexpr int sides = 8;   // around the tube
    constexpr int rings = 15;  // around the z axis
    // One quad strip per ring segment, running once around the tube. At
    // each step the vertex at ring angle i comes before the one at i + 1,
    // which winds the outside counter-clockwise. The index wraps with %
    // so the closing vertices repeat the first ones exactly: no seam.
    for (int i = 0; i < rings; ++i) {
        glBegin(GL_QUAD_STRIP);
        for (int j = 0; j <= sides; ++j) {
            const double phi = two_pi * (j % sides) / sides;
            const double cos_phi = std::cos(phi);
            const double sin_phi = std::sin(phi);
            for (int ring = i; ring <= i + 1; ++ring) {
                const double theta = two_pi * (ring % rings) / rings;
                const double cos_theta = std::cos(theta);
                const double sin_theta = std::sin(theta);
                const double distance = ring_radius + tube_radius * cos_phi;
                // The unit normal points from the tube's centre line out.
                glNormal3d(cos_phi * cos_theta, cos_phi * sin_theta, sin_phi);
                glVertex3d(distance * cos_theta, distance * sin_theta, tube_radius * sin_phi);
            }
        }
        glEnd();
    }
}

void draw_solid_teapot(double size)
{
    // The patches never change, so they are evaluated into a display list
    // once and replayed. The placement stays outside it, so any size works.
    static const GLuint list = [] {
        const GLuint new_list = glGenLists(1);
        if (new_list != 0) {
            glNewList(new_list, GL_COMPILE);
            evaluate_teapot_patches();
            glEndList();
        }
        return new_list;
    }();

    const GLfloat scale = static_cast<GLfloat>(0.5 * size);
    glPushMatrix();
    // The figures have z up and stand from z = 0 to 3.15: turn the lid
    // towards +y, keep the spout on +x, and bring z = 1.5, about halfway
    // up, to the origin.
    glRotatef(270, 1, 0, 0);
    glScalef(scale, scale, scale);
    glTranslatef(0, 0, -1.5f);
    if (list != 0) {
        glCallList(list);
    } else {
        evaluate_teapot_patches();  // no list to be had: evaluate each time
    }
    glPopMatrix();
}

}  // namespace toolkit
