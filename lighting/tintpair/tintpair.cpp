// A yellow sphere on the left and a red cone on the right under one white
// directional light, with no material call at all: colour tracking makes
// the current colour chosen before each object its front diffuse
// reflectance. The cone is tipped back so its apex points up and toward
// the viewer. No input besides Escape.
#include <toolkit.h>

#include <GL/gl.h>

static void init_scene()
{
    GLfloat light_position[] = {1.0f, 1.0f, 1.0f, 0.0f};

    glLightfv(GL_LIGHT0, GL_POSITION, light_position);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glDepthFunc(GL_LESS);
    glEnable(GL_DEPTH_TEST);
    glColorMaterial(GL_FRONT, GL_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
}

static void draw_scene()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    glTranslatef(-0.7f, 0.0f, 0.0f);
    glColor3f(1.0f, 1.0f, 0.0f);
    toolkit::draw_solid_sphere(0.5);
    glLoadIdentity();
    glRotatef(-65.0f, 1.0f, 0.0f, 0.0f);
    glTranslatef(0.7f, 0.0f, 0.0f);
    glColor3f(1.0f, 0.0f, 0.0f);
    toolkit::draw_solid_cone(0.4, 0.6);
    glFlush();
}

// Shows x and y in [-1.5, 1.5], widened along one axis to the window's
// shape. A minimised window (0 wide or high) keeps the last view.
static void reshape_view(int width, int height)
{
    glViewport(0, 0, width, height);
    if (width == 0 || height == 0)
        return;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (width > height) {
        double widen = double(width) / double(height);
        glOrtho(-1.5 * widen, 1.5 * widen, -1.5, 1.5, -10.0, 10.0);
    } else {
        double widen = double(height) / double(width);
        glOrtho(-1.5, 1.5, -1.5 * widen, 1.5 * widen, -10.0, 10.0);
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

int main()
{
    toolkit::set_display_mode(toolkit::Buffering::single, 16);
    toolkit::set_window_position_size(0, 0, 500, 500);
    toolkit::open_window("ColorMaterial Mode");
    init_scene();
    toolkit::set_reshape_callback(reshape_view);
    return toolkit::main_loop(draw_scene);
}
