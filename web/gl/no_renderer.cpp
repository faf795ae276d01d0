// Natively the library draws nowhere of its own: tests install a renderer
// that records what it is given.
#include "pipeline.h"

namespace gl11 {

Renderer* platform_renderer()
{
    return nullptr;
}

}  // namespace gl11
