// The same bare program as bench_bare_glfw, on freeglut: one window of the
// given size, title and display mode, cleared and flushed in its display
// callback.
//
//   bench_bare_glut WIDTH HEIGHT single|double DEPTH_BITS TITLE
#include <GL/freeglut_std.h>
#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool double_buffered = false;
bool depth_buffered = false;

void display()
{
    glClear(GL_COLOR_BUFFER_BIT | (depth_buffered ? GL_DEPTH_BUFFER_BIT : 0));
    glFlush();
    if (double_buffered)
        glutSwapBuffers();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s WIDTH HEIGHT single|double DEPTH_BITS TITLE\n", argv[0]);
        return 2;
    }
    int width = std::atoi(argv[1]);
    int height = std::atoi(argv[2]);
    double_buffered = std::strcmp(argv[3], "double") == 0;
    depth_buffered = std::atoi(argv[4]) > 0;
    const char* title = argv[5];

    int glut_argc = 1;
    glutInit(&glut_argc, argv);
    glutInitDisplayMode(GLUT_RGB | (double_buffered ? GLUT_DOUBLE : GLUT_SINGLE) |
                        (depth_buffered ? GLUT_DEPTH : 0));
    glutInitWindowPosition(0, 0);
    glutInitWindowSize(width, height);
    glutCreateWindow(title);
    glutDisplayFunc(display);
    glutMainLoop();
    return 0;
}
