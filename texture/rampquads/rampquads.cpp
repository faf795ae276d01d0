// A 64 by 64 texture generated in memory (green rising up it, blue across
// it, curved bands of red over both) on two 2 by 2 squares in perspective:
// the left one faces the viewer, the right one is turned 45 degrees about
// the vertical axis and recedes. Nearest texels, applied as decals, so
// every pixel of a square is exactly one texel. No input besides Escape.
#include <toolkit.h>

#include <GL/gl.h>
#include <GL/glu.h>

static GLubyte texture_image[64][64][3];

// Texel (row i, column j) is ((i * j) mod 255, 4i, 4j); row 0 is t = 0.
static void make_texture_image()
{
    for (int i = 0; i < 64; ++i) {
        for (int j = 0; j < 64; ++j) {
            texture_image[i][j][0] = GLubyte((i * j) % 255);
            texture_image[i][j][1] = GLubyte((4 * i) % 255);
            texture_image[i][j][2] = GLubyte((4 * j) % 255);
        }
    }
}

static void init_scene()
{
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    make_texture_image();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, 3, 64, 64, 0, GL_RGB, GL_UNSIGNED_BYTE, texture_image);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
    glEnable(GL_TEXTURE_2D);
    glShadeModel(GL_FLAT);
}

static void draw_scene()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glBegin(GL_QUADS);
    // Facing the viewer.
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(-2.0f, -1.0f, 0.0f);
    glTexCoord2f(0.0f, 1.0f);
    glVertex3f(-2.0f, 1.0f, 0.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex3f(0.0f, 1.0f, 0.0f);
    glTexCoord2f(1.0f, 0.0f);
    glVertex3f(0.0f, -1.0f, 0.0f);
    // Turned 45 degrees about the vertical through x = 1: 1 + sqrt(2), -sqrt(2).
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(1.0f, -1.0f, 0.0f);
    glTexCoord2f(0.0f, 1.0f);
    glVertex3f(1.0f, 1.0f, 0.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex3f(2.41421f, 1.0f, -1.41421f);
    glTexCoord2f(1.0f, 0.0f);
    glVertex3f(2.41421f, -1.0f, -1.41421f);
    glEnd();
    glFlush();
}

// A vertical field of view of 60 degrees, the horizontal one following the
// window's shape, and the squares moved 3.6 units in front of the eye. A
// minimised window (0 wide or high) keeps the last view.
static void reshape_view(int width, int height)
{
    glViewport(0, 0, width, height);
    if (width == 0 || height == 0)
        return;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(60.0, double(width) / double(height), 1.0, 30.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, -3.6f);
}

int main()
{
    toolkit::set_display_mode(toolkit::Buffering::single, 32);
    toolkit::set_window_position_size(0, 0, 500, 500);
    toolkit::open_window("Simple Texture Map");
    init_scene();
    toolkit::set_reshape_callback(reshape_view);
    return toolkit::main_loop(draw_scene);
}
