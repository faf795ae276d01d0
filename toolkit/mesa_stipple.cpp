// A work-around for Mesa's gallium drivers (llvmpipe among them), which
// keep window framebuffers top-down and flip the polygon stipple to match,
// with the window height of the moment the pattern last changed. A program
// that loads the same pattern again after a resize would then see its
// stipple anchored to the top of the window instead of the bottom.
// Changing the pattern for one draw that is clipped away makes the next
// draw flip it again with the current height. On other drivers it costs
// one point that draws nothing.
#include "mesa.h"

#include <GL/gl.h>

namespace toolkit::mesa {

void refresh_stipple_origin()
{
    GLubyte pattern[128];
    GLubyte inverse[128];
    glGetPolygonStipple(pattern);
    for (int i = 0; i < 128; ++i)
        inverse[i] = GLubyte(~pattern[i]);
    GLint matrix_mode = GL_MODELVIEW;
    glGetIntegerv(GL_MATRIX_MODE, &matrix_mode);
    glPolygonStipple(inverse);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glBegin(GL_POINTS);
    glVertex3f(2, 2, 2);  // outside the view volume
    glEnd();
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GLenum(matrix_mode));
    glPolygonStipple(pattern);
}

}  // namespace toolkit::mesa
