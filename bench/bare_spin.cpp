// spincube's animation without the toolkit: the same window, the same GL
// state set-up and the same calls per frame (clear, scale, three rotations,
// the colour cube, flush, swap), in a plain GLFW loop that polls events and
// steps once per turn, as the toolkit's loop does with an idle callback.
// spincube's frame rate is compared with this.
//
//   bench_bare_spin [TITLE [X Y]]
#include <GL/gl.h>
#include <GLFW/glfw3.h>

#include <cstdlib>

#include "color_cube.h"

namespace {

GLFWwindow* window = nullptr;
GLfloat spin_angle = 0.0f;
GLfloat cube_scale = 0.1f;

void init_scene()
{
    GLfloat light0_ambient[] = {0.3f, 0.2f, 0.5f, 1.0f};
    GLfloat light0_diffuse[] = {1.0f, 1.0f, 1.0f, 1.0f};
    GLfloat light0_position[] = {2.0f, 2.0f, 2.0f, 1.0f};
    GLfloat light1_ambient[] = {0.3f, 0.3f, 0.2f, 1.0f};
    GLfloat light1_diffuse[] = {1.0f, 1.0f, 1.0f, 1.0f};
    GLfloat light1_position[] = {-2.0f, -2.0f, -2.0f, 1.0f};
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

void reshape_view(int width, int height)
{
    glViewport(0, 0, width, height);
    if (width == 0 || height == 0)
        return;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (width > height) {
        double aspect = double(width) / double(height);
        glOrtho(-1.5 * aspect, 1.5 * aspect, -1.5, 1.5, -10.0, 10.0);
    } else {
        double aspect = double(height) / double(width);
        glOrtho(-1.5, 1.5, -1.5 * aspect, 1.5 * aspect, -10.0, 10.0);
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void draw_scene()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    double grown = cube_scale + 0.005;
    cube_scale = grown > 1.0 ? 0.1f : GLfloat(grown);
    glPushMatrix();
    glScalef(cube_scale, cube_scale, cube_scale);
    glRotatef(spin_angle, 0.0f, 1.0f, 0.0f);
    glRotatef(spin_angle, 0.0f, 0.0f, 1.0f);
    glRotatef(spin_angle, 1.0f, 0.0f, 0.0f);
    draw_cube();
    glPopMatrix();
    glFlush();
    glfwSwapBuffers(window);
}

void spin_step()
{
    GLfloat turned = spin_angle + 1.0f;
    spin_angle = turned > 360.0f ? turned - 360.0f : turned;
    draw_scene();
}

}  // namespace

int main(int argc, char** argv)
{
    const char* title = argc > 1 ? argv[1] : "Double_Buffer_Animation";
    if (!glfwInit())
        return 1;
    glfwWindowHint(GLFW_RED_BITS, 8);
    glfwWindowHint(GLFW_GREEN_BITS, 8);
    glfwWindowHint(GLFW_BLUE_BITS, 8);
    glfwWindowHint(GLFW_ALPHA_BITS, 0);
    glfwWindowHint(GLFW_DEPTH_BITS, 16);
    glfwWindowHint(GLFW_STENCIL_BITS, 0);
    glfwWindowHint(GLFW_DOUBLEBUFFER, GLFW_TRUE);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
    window = glfwCreateWindow(500, 400, title, nullptr, nullptr);
    if (!window)
        return 1;
    if (argc > 3)
        glfwSetWindowPos(window, std::atoi(argv[2]), std::atoi(argv[3]));
    glfwMakeContextCurrent(window);
    glfwSwapInterval(1);
    init_scene();
    int width = 0;
    int height = 0;
    glfwGetFramebufferSize(window, &width, &height);
    reshape_view(width, height);
    while (!glfwWindowShouldClose(window)) {
        glfwPollEvents();
        spin_step();
    }
    return 0;
}
