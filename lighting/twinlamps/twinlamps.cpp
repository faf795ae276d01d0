// A grey, shiny sphere under two kinds of light: a blue directional light
// from the upper right, which leaves a white highlight, and a red
// spotlight at the lower left in front, aimed at the sphere's centre,
// which leaves a pinkish one. A small unlit red wire cube marks the
// spotlight. No input besides Escape.
#include <toolkit.h>

#include <GL/gl.h>

static void init_scene()
{
    GLfloat material_ambient[] = {0.2f, 0.2f, 0.2f, 1.0f};
    GLfloat material_diffuse[] = {0.8f, 0.8f, 0.8f, 1.0f};
    GLfloat material_specular[] = {1.0f, 1.0f, 1.0f, 1.0f};
    GLfloat material_shininess[] = {50.0f};
    GLfloat blue_diffuse[] = {0.0f, 0.0f, 1.0f, 1.0f};
    GLfloat blue_position[] = {1.0f, 1.0f, 1.0f, 0.0f};
    GLfloat spot_ambient[] = {0.2f, 0.2f, 0.2f, 1.0f};
    GLfloat spot_diffuse[] = {1.0f, 0.0f, 0.0f, 1.0f};
    GLfloat spot_specular[] = {1.0f, 0.6f, 0.6f, 1.0f};
    GLfloat spot_position[] = {-3.0f, -3.0f, 3.0f, 1.0f};
    GLfloat spot_direction[] = {1.0f, 1.0f, -1.0f};

    glMaterialfv(GL_FRONT, GL_AMBIENT, material_ambient);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, material_diffuse);
    glMaterialfv(GL_FRONT, GL_SPECULAR, material_specular);
    glMaterialfv(GL_FRONT, GL_SHININESS, material_shininess);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, blue_diffuse);
    glLightfv(GL_LIGHT0, GL_POSITION, blue_position);
    glLightfv(GL_LIGHT1, GL_AMBIENT, spot_ambient);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, spot_diffuse);
    glLightfv(GL_LIGHT1, GL_SPECULAR, spot_specular);
    glLightfv(GL_LIGHT1, GL_POSITION, spot_position);
    glLightf(GL_LIGHT1, GL_SPOT_CUTOFF, 30.0f);
    glLightfv(GL_LIGHT1, GL_SPOT_DIRECTION, spot_direction);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHT1);
    glDepthFunc(GL_LESS);
    glEnable(GL_DEPTH_TEST);
}

static void draw_scene()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glPushMatrix();
    glTranslated(-3.0, -3.0, 3.0);
    glDisable(GL_LIGHTING);
    glColor3f(1.0f, 0.0f, 0.0f);
    toolkit::draw_wire_cube(0.1);
    glEnable(GL_LIGHTING);
    glPopMatrix();
    toolkit::draw_solid_sphere(2.0);
    glFlush();
}

// Shows x and y in [-5.5, 5.5], widened along one axis to the window's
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
        glOrtho(-5.5 * widen, 5.5 * widen, -5.5, 5.5, -10.0, 10.0);
    } else {
        double widen = double(height) / double(width);
        glOrtho(-5.5, 5.5, -5.5 * widen, 5.5 * widen, -10.0, 10.0);
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

int main()
{
    toolkit::set_display_mode(toolkit::Buffering::single, 16);
    toolkit::set_window_position_size(0, 0, 500, 500);
    // The trailing blank is deliberate: this is the window's title to the
    // character.
    toolkit::open_window("Spotlight and Multi_lights ");
    init_scene();
    toolkit::set_reshape_callback(reshape_view);
    return toolkit::main_loop(draw_scene);
}
