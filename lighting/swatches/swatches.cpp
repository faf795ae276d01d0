// Twelve blue spheres under one white directional light, three rows of
// four, comparing material parameters: each row has its own ambient
// reflectance (none, grey, yellow), each column its own specular
// reflectance, shininess and emission (dull; broad white highlight; small
// sharp highlight; dull with a warm glow). No input besides Escape.
#include <toolkit.h>

#include <GL/gl.h>

static void init_scene()
{
    GLfloat light_ambient[] = {0.0f, 0.0f, 0.0f, 1.0f};
    GLfloat light_diffuse[] = {1.0f, 1.0f, 1.0f, 1.0f};
    GLfloat light_position[] = {0.0f, 3.0f, 2.0f, 0.0f};

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glLightfv(GL_LIGHT0, GL_AMBIENT, light_ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, light_diffuse);
    glLightfv(GL_LIGHT0, GL_POSITION, light_position);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glClearColor(0.0f, 0.1f, 0.1f, 0.0f);
}

static void draw_scene()
{
    GLfloat no_material[] = {0.0f, 0.0f, 0.0f, 1.0f};
    GLfloat grey_ambient[] = {0.7f, 0.7f, 0.7f, 1.0f};
    GLfloat yellow_ambient[] = {0.8f, 0.8f, 0.2f, 1.0f};
    GLfloat blue_diffuse[] = {0.1f, 0.5f, 0.8f, 1.0f};
    GLfloat white_specular[] = {1.0f, 1.0f, 1.0f, 1.0f};
    GLfloat warm_emission[] = {0.3f, 0.2f, 0.2f, 0.0f};
    GLfloat no_shininess[] = {0.0f};
    GLfloat low_shininess[] = {5.0f};
    GLfloat high_shininess[] = {100.0f};

    const GLfloat row_y[] = {3.0f, 0.0f, -3.0f};
    const GLfloat* row_ambient[] = {no_material, grey_ambient, yellow_ambient};
    const GLfloat column_x[] = {-3.75f, -1.25f, 1.25f, 3.75f};
    const GLfloat* column_specular[] = {no_material, white_specular, white_specular, no_material};
    const GLfloat* column_shininess[] = {no_shininess, low_shininess, high_shininess, no_shininess};
    const GLfloat* column_emission[] = {no_material, no_material, no_material, warm_emission};

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column) {
            glPushMatrix();
            glTranslatef(column_x[column], row_y[row], 0.0f);
            glMaterialfv(GL_FRONT, GL_AMBIENT, row_ambient[row]);
            glMaterialfv(GL_FRONT, GL_DIFFUSE, blue_diffuse);
            glMaterialfv(GL_FRONT, GL_SPECULAR, column_specular[column]);
            glMaterialfv(GL_FRONT, GL_SHININESS, column_shininess[column]);
            glMaterialfv(GL_FRONT, GL_EMISSION, column_emission[column]);
            toolkit::draw_solid_sphere(1.0);
            glPopMatrix();
        }
    }
    glFlush();
}

// Shows x in [-6, 6] and y in [-3, 3], widened along one axis to the
// window's shape. A minimised window (0 wide or high) keeps the last view.
static void reshape_view(int width, int height)
{
    glViewport(0, 0, width, height);
    if (width == 0 || height == 0)
        return;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (width > 2 * height) {
        double widen = double(width) / (2.0 * height);
        glOrtho(-6.0 * widen, 6.0 * widen, -3.0, 3.0, -10.0, 10.0);
    } else {
        double widen = (2.0 * height) / double(width);
        glOrtho(-6.0, 6.0, -3.0 * widen, 3.0 * widen, -10.0, 10.0);
    }
    // The modelview matrix is left as it is: draw_scene's pushes and pops
    // keep it the identity.
    glMatrixMode(GL_MODELVIEW);
}

int main()
{
    toolkit::set_display_mode(toolkit::Buffering::single, 16);
    toolkit::set_window_position_size(0, 0, 600, 450);
    toolkit::open_window("Changing Material");
    init_scene();
    toolkit::set_reshape_callback(reshape_view);
    return toolkit::main_loop(draw_scene);
}
