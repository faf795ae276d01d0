// The Wayland side: not written yet.
#include "display.h"

#include <stdexcept>

namespace harness {

std::unique_ptr<Display> start_wayland_display(Gl)
{
    throw std::runtime_error("the harness has no Wayland display yet");
}

Environment wayland_environment(const std::string& display_name)
{
    return {{"WAYLAND_DISPLAY", display_name}, {"DISPLAY", ""}};
}

}  // namespace harness
