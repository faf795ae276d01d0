// A lit bicubic NURBS surface: a hill over a 4 by 4 grid of control points
// whose four inner points are raised, tilted and halved in size in a
// perspective view. GLU's NURBS renderer tessellates it anew at every
// repaint, to edges of at most 25 pixels, and OpenGL makes its normals.
// Light 0 keeps OpenGL's defaults; the material is gold with a yellow
// highlight. No input besides Escape.
#include <toolkit.h>

#include <GL/gl.h>
#include <GL/glu.h>

// Indexed [u][v][x, y, z]: consecutive v are 3 floats apart, consecutive u 12.
static GLfloat control_points[4][4][3];
static GLUnurbsObj* nurbs_renderer;

// x and y run from -3 to 3 in steps of 2; the four inner points stand at
// z = 3, the border points at z = -3.
static void make_control_points()
{
    for (int u = 0; u < 4; ++u) {
        for (int v = 0; v < 4; ++v) {
            control_points[u][v][0] = GLfloat((u - 1.5) * 2.0);
            control_points[u][v][1] = GLfloat((v - 1.5) * 2.0);
            if ((u == 1 || u == 2) && (v == 1 || v == 2))
                control_points[u][v][2] = 3.0f;
            else
                control_points[u][v][2] = -3.0f;
        }
    }
}

static void init_scene()
{
    GLfloat material_diffuse[] = {0.88f, 0.66f, 0.22f, 1.0f};
    GLfloat material_specular[] = {0.92f, 0.9f, 0.0f, 1.0f};
    GLfloat material_shininess[] = {80.0f};

    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, material_diffuse);
    glMaterialfv(GL_FRONT, GL_SPECULAR, material_specular);
    glMaterialfv(GL_FRONT, GL_SHININESS, material_shininess);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glDepthFunc(GL_LESS);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_AUTO_NORMAL);
    glEnable(GL_NORMALIZE);
    make_control_points();
    nurbs_renderer = gluNewNurbsRenderer();
    // Without a renderer every draw_scene would hand GLU a null handle.
    if (nurbs_renderer == nullptr)
        toolkit::exit_with_error("cannot create the NURBS renderer");
    gluNurbsProperty(nurbs_renderer, GLU_SAMPLING_TOLERANCE, 25.0f);
    gluNurbsProperty(nurbs_renderer, GLU_DISPLAY_MODE, GLU_FILL);
}

static void draw_scene()
{
    // Clamped at both ends: one Bezier patch in each direction.
    GLfloat knots[8] = {0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f};

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glPushMatrix();
    glRotatef(330.0f, 1.0f, 0.0f, 0.0f);
    glScalef(0.5f, 0.5f, 0.5f);
    gluBeginSurface(nurbs_renderer);
    gluNurbsSurface(nurbs_renderer, 8, knots, 8, knots, 4 * 3, 3, &control_points[0][0][0], 4, 4,
                    GL_MAP2_VERTEX_3);
    gluEndSurface(nurbs_renderer);
    glPopMatrix();
    glFlush();
}

// A vertical field of view of 45 degrees, the horizontal one following the
// window's shape, and the hill's centre moved 5 units in front of the eye
// and 1 unit up. A minimised window (0 wide or high) keeps the last view.
static void reshape_view(int width, int height)
{
    glViewport(0, 0, width, height);
    if (width == 0 || height == 0)
        return;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, double(width) / double(height), 3.0, 8.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.0f, 1.0f, -5.0f);
}

int main()
{
    toolkit::set_display_mode(toolkit::Buffering::single, 16);
    toolkit::set_window_position_size(0, 0, 500, 500);
    toolkit::open_window("NURBS Surface");
    init_scene();
    toolkit::set_reshape_callback(reshape_view);
    return toolkit::main_loop(draw_scene);
}
