// The color cube in a double-buffered animation: whenever the program is
// idle the cube turns one degree further about three axes at once, and
// every frame drawn grows it a little, from a tenth of its size to full
// size and then small again, so that it pulses as it spins. Two-sided
// lighting shows the clockwise-wound faces lit as back faces. It starts
// spinning; the left button starts it, the right button stops it.
#include <toolkit.h>

#include <GL/gl.h>

#include "color_cube.h"

// Degrees about the y, z and x axes; 1 to 360 once the first step is made.
static GLfloat spin_angle = 0.0f;
// Grows by 0.005 with every frame drawn, back to 0.1 once past 1.
static GLfloat cube_scale = 0.1f;

static void init_scene()
{
    GLfloat light0_ambient[] = {0.3f, 0.2f, 0.5f, 1.0f};
    GLfloat light0_diffuse[] = {1.0f, 1.0f, 1.0f, 1.0f};
    GLfloat light0_position[] = {2.0f, 2.0f, 2.0f, 1.0f};
    GLfloat light1_ambient[] = {0.3f, 0.3f, 0.2f, 1.0f};
    GLfloat light1_diffuse[] = {1.0f, 1.0f, 1.0f, 1.0f};
    GLfloat light1_position[] = {-2.0f, -2.0f, -2.0f, 1.0f};

    // The modelview matrix is the identity here, so both lights stay fixed
    // in eye space while the cube turns beneath them.
    glLightfv(GL_LIGHT0, GL_AMBIENT, light0_ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, light0_diffuse);
    glLightfv(GL_LIGHT0, GL_POSITION, light0_position);
    glLightfv(GL_LIGHT1, GL_AMBIENT, light1_ambient);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, light1_diffuse);
    glLightfv(GL_LIGHT1, GL_POSITION, light1_position);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHT1);
    glDepthFunc(GL_LESS);
    glEnable(GL_DEPTH_TEST);
    glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
}

// Every call advances the scale, whoever asks for the frame. Normals are
// not renormalised, so the smaller the cube the stronger its diffuse
// shading.
static void draw_scene()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    double grown = cube_scale + 0.005;
    cube_scale = grown > 1.0 ? 0.1f : GLfloat(grown);
    glPushMatrix();
    glScalef(cube_scale, cube_scale, cube_scale);
    glRotatef(spin_angle, 0.0f, 1.0f, 0.0f);
    glRotatef(spin_angle, 0.0f, 0.0f, 1.0f);
    glRotatef(spin_angle, 1.0f, 0.0f, 0.0f);
    color_cube::draw_cube();
    glPopMatrix();
    glFlush();
    toolkit::swap_buffers();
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

// One degree further and one frame, drawn here rather than requested.
static void spin_step()
{
    GLfloat turned = spin_angle + 1.0f;
    spin_angle = turned > 360.0f ? turned - 360.0f : turned;
    draw_scene();
}

static void start_spin(const toolkit::MouseEvent&)
{
    toolkit::set_idle_callback(spin_step);
}

static void stop_spin(const toolkit::MouseEvent&)
{
    toolkit::set_idle_callback(nullptr);
}

int main()
{
    toolkit::set_display_mode(toolkit::Buffering::double_buffered, 16);
    toolkit::set_window_position_size(0, 0, 500, 400);
    toolkit::open_window("Double_Buffer_Animation");
    init_scene();
    toolkit::set_reshape_callback(reshape_view);
    toolkit::set_idle_callback(spin_step);
    toolkit::set_mouse_callback(toolkit::MouseButton::left, toolkit::MouseAction::press,
                                start_spin);
    toolkit::set_mouse_callback(toolkit::MouseButton::right, toolkit::MouseAction::press,
                                stop_spin);
    return toolkit::main_loop(draw_scene);
}
