// The color cube, still, under two positional lights: color-material
// tracking makes each corner's color its diffuse reflectance, so smooth
// shading blends the corner colors across every face while the lights,
// one above-right-front and one below-left-behind, brighten and darken
// them. No input besides Escape.
#include <toolkit.h>

#include <GL/gl.h>

#include "color_cube.h"

static void init_scene()
{
    GLfloat light0_ambient[] = {0.3f, 0.2f, 0.5f, 1.0f};
    GLfloat light0_diffuse[] = {1.0f, 1.0f, 1.0f, 1.0f};
    GLfloat light0_position[] = {2.0f, 2.0f, 2.0f, 1.0f};
    GLfloat light1_ambient[] = {0.3f, 0.3f, 0.2f, 1.0f};
    GLfloat light1_diffuse[] = {1.0f, 1.0f, 1.0f, 1.0f};
    GLfloat light1_position[] = {-2.0f, -2.0f, -2.0f, 1.0f};

    // The modelview matrix is the identity here, so both lights stay fixed
    // in eye space.
    glLightfv(GL_LIGHT0, GL_AMBIENT, light0_ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, light0_diffuse);
    glLightfv(GL_LIGHT0, GL_POSITION, light0_position);
    glLightfv(GL_LIGHT1, GL_AMBIENT, light1_ambient);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, light1_diffuse);
    glLightfv(GL_LIGHT1, GL_POSITION, light1_position);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHT1);
    glDepthFunc(GL_LESS);
    glEnable(GL_DEPTH_TEST);
    glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
}

static void draw_scene()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glPushMatrix();
    glRotatef(45.0f, 0.0f, 1.0f, 0.0f);
    glRotatef(315.0f, 0.0f, 0.0f, 1.0f);
    color_cube::draw_cube();
    glPopMatrix();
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
    toolkit::set_window_position_size(0, 0, 500, 400);
    toolkit::open_window("ColorBox");
    init_scene();
    toolkit::set_reshape_callback(reshape_view);
    return toolkit::main_loop(draw_scene);
}
