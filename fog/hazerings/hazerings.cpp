// Three identical lit tori at depths 2, 7 and 10 in an orthographic view,
// seen through linear grey fog that starts at 3 and is complete at 15: the
// near torus keeps its full colours, the middle and far ones fade toward
// the light fog grey against a darker grey background. No input besides
// Escape.
#include <toolkit.h>

#include <GL/gl.h>

static void init_scene()
{
    GLfloat material_ambient[] = {0.7f, 0.6f, 0.4f, 1.0f};
    GLfloat material_diffuse[] = {0.7f, 0.0f, 0.99f, 1.0f};
    GLfloat material_specular[] = {1.0f, 0.0f, 1.0f, 1.0f};
    GLfloat material_shininess[] = {15.0f};
    GLfloat light_position[] = {5.0f, 5.0f, 5.0f, 1.0f};
    GLfloat fog_color[] = {0.6f, 0.6f, 0.6f, 1.0f};

    glMaterialfv(GL_FRONT, GL_AMBIENT, material_ambient);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, material_diffuse);
    glMaterialfv(GL_FRONT, GL_SPECULAR, material_specular);
    glMaterialfv(GL_FRONT, GL_SHININESS, material_shininess);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glLightfv(GL_LIGHT0, GL_POSITION, light_position);
    // Clockwise polygons count as front faces, though the torus's outside
    // is wound counter-clockwise: deliberate, as part of the fixed state
    // this scene sets up, and harmless. With no face culled and one-sided
    // lighting, every face is lit with the front material and its normal
    // as sent, whichever way it is wound, so the picture does not depend
    // on it. Culling back faces here would remove the tori's outside.
    glFrontFace(GL_CW);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogfv(GL_FOG_COLOR, fog_color);
    glFogf(GL_FOG_START, 3.0f);
    glFogf(GL_FOG_END, 15.0f);
    glHint(GL_FOG_HINT, GL_DONT_CARE);
    glClearColor(0.3f, 0.3f, 0.3f, 1.0f);
}

static void draw_scene()
{
    const GLfloat centres[3][3] = {
        {-3.0f, -1.5f, -2.0f},
        {-0.5f, -0.5f, -7.0f},
        {2.0f, 0.8f, -10.0f},
    };

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (const auto& centre : centres) {
        glPushMatrix();
        glTranslatef(centre[0], centre[1], centre[2]);
        toolkit::draw_solid_torus(0.6, 1.5);
        glPopMatrix();
    }
    glFlush();
}

// Shows x in [-6, 6] and y in [-2, 2], widened along one axis to the
// window's shape, from 0 to 10 units in front of the eye. A minimised
// window (0 wide or high) keeps the last view.
static void reshape_view(int width, int height)
{
    glViewport(0, 0, width, height);
    if (width == 0 || height == 0)
        return;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (width > 3 * height) {
        double widen = double(width) / (3.0 * height);
        glOrtho(-6.0 * widen, 6.0 * widen, -2.0, 2.0, 0.0, 10.0);
    } else {
        double widen = (3.0 * height) / double(width);
        glOrtho(-6.0, 6.0, -2.0 * widen, 2.0 * widen, 0.0, 10.0);
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

int main()
{
    toolkit::set_display_mode(toolkit::Buffering::single, 16);
    toolkit::set_window_position_size(0, 0, 500, 400);
    toolkit::open_window("Fog_RGB_mode");
    init_scene();
    toolkit::set_reshape_callback(reshape_view);
    return toolkit::main_loop(draw_scene);
}
