// A teapot lit by one white light and striped by a one-dimensional texture
// generated in memory: a ramp from white to light magenta, repeated once
// for every unit of x + y + z of the teapot's own coordinates, which OpenGL
// turns into the texture coordinate. The lit grey is multiplied by the
// ramp, and only the teapot's outside is drawn. No input besides Escape.
#include <toolkit.h>

#include <GL/gl.h>

static GLubyte stripe_image[64][3];
static const GLfloat stripe_plane[] = {1.0f, 1.0f, 1.0f, 0.0f};

// Texel j is (255, 255 - 2j, 255): white fading to (255, 129, 255).
static void make_stripe_image()
{
    for (int j = 0; j < 64; ++j) {
        stripe_image[j][0] = 255;
        stripe_image[j][1] = GLubyte(255 - 2 * j);
        stripe_image[j][2] = 255;
    }
}

static void init_scene()
{
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    make_stripe_image();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glTexParameterf(GL_TEXTURE_1D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameterf(GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameterf(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexImage1D(GL_TEXTURE_1D, 0, 3, 64, 0, GL_RGB, GL_UNSIGNED_BYTE, stripe_image);
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
    glTexGenfv(GL_S, GL_OBJECT_PLANE, stripe_plane);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_1D);
    glEnable(GL_CULL_FACE);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    // The teapot sends no normals: let the evaluators make them, and bring
    // them to unit length after the teapot's scaling.
    glEnable(GL_AUTO_NORMAL);
    glEnable(GL_NORMALIZE);
    // The teapot's outside is wound clockwise; the inside is culled.
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    glMaterialf(GL_FRONT, GL_SHININESS, 64.0f);
}

static void draw_scene()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glPushMatrix();
    glRotatef(25.0f, 1.0f, 0.0f, 0.0f);  // top tilted toward the viewer
    toolkit::draw_solid_teapot(1.5);
    glPopMatrix();
    glFlush();
}

// Shows x and y in [-3.5, 3.5], widened along one axis to the window's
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
        glOrtho(-3.5 * widen, 3.5 * widen, -3.5, 3.5, -3.5, 3.5);
    } else {
        double widen = double(height) / double(width);
        glOrtho(-3.5, 3.5, -3.5 * widen, 3.5 * widen, -3.5, 3.5);
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

int main()
{
    toolkit::set_display_mode(toolkit::Buffering::single, 16);
    toolkit::set_window_position_size(0, 0, 500, 500);
    // The leading blank is deliberate: this is the window's title to the
    // character.
    toolkit::open_window(" Teapot TextureMapping");
    init_scene();
    toolkit::set_reshape_callback(reshape_view);
    return toolkit::main_loop(draw_scene);
}
