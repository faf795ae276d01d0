// A torus seen face-on in perspective under one positional light, marked
// by a small unlit yellow wire sphere. Each press of the left mouse button
// carries the light 15 degrees further around the torus, on a turn about
// the tilted axis (-1, 1, 1); the torus itself stays still and only its
// shading follows the light. Escape ends the program.
#include <toolkit.h>

#include <GL/gl.h>
#include <GL/glu.h>

// Degrees the light is turned about (-1, 1, 1): a multiple of 15 below 360.
static int light_angle = 0;

static void init_scene()
{
    GLfloat material_diffuse[] = {0.0f, 0.5f, 1.0f, 1.0f};
    GLfloat light_diffuse[] = {1.0f, 1.0f, 1.0f, 1.0f};
    GLfloat light_ambient[] = {0.0f, 0.5f, 0.5f, 1.0f};

    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, material_diffuse);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, light_diffuse);
    glLightfv(GL_LIGHT0, GL_AMBIENT, light_ambient);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glDepthFunc(GL_LESS);
    glEnable(GL_DEPTH_TEST);
}

static void draw_scene()
{
    GLfloat light_position[] = {0.0f, 0.0f, 1.5f, 1.0f};

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glPushMatrix();
    glTranslatef(0.0f, 0.0f, -5.0f);
    glPushMatrix();
    glRotated(double(light_angle), -1.0, 1.0, 1.0);
    // Placed in the turned frame, 1.5 units in front of the torus centre.
    glLightfv(GL_LIGHT0, GL_POSITION, light_position);
    glTranslated(0.0, 0.0, 1.5);
    glDisable(GL_LIGHTING);
    glColor3f(1.0f, 1.0f, 0.0f);
    toolkit::draw_wire_sphere(0.1);
    glEnable(GL_LIGHTING);
    glPopMatrix();
    toolkit::draw_solid_torus(0.275, 0.85);
    glPopMatrix();
    glFlush();
}

// A vertical field of view of 40 degrees, the horizontal one following the
// window's shape. A minimised window (0 wide or high) keeps the last view.
static void reshape_view(int width, int height)
{
    glViewport(0, 0, width, height);
    if (width == 0 || height == 0)
        return;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(40.0, double(width) / double(height), 1.0, 20.0);
    // The modelview matrix is left as it is: draw_scene's pushes and pops
    // keep it the identity.
    glMatrixMode(GL_MODELVIEW);
}

static void move_light(const toolkit::MouseEvent&)
{
    light_angle = (light_angle + 15) % 360;
}

int main()
{
    toolkit::set_display_mode(toolkit::Buffering::single, 16);
    toolkit::set_window_position_size(0, 0, 500, 500);
    toolkit::open_window("Moving Light");
    init_scene();
    toolkit::set_mouse_callback(toolkit::MouseButton::left, toolkit::MouseAction::press,
                                move_light);
    toolkit::set_reshape_callback(reshape_view);
    return toolkit::main_loop(draw_scene);
}
