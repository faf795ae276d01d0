// Work-arounds for Mesa's GL drivers, each in a file of its own
// (mesa_stipple.cpp, mesa_framebuffer.cpp). Elsewhere they cost little: a
// point clipped away at each reshape, a cleared frame before the first.
#pragma once

namespace toolkit::mesa {

// Called before each reshape: keeps the polygon stipple anchored to the
// window's bottom on Mesa's gallium drivers (see mesa_stipple.cpp).
void refresh_stipple_origin();

// Called before a reshape to a new size when something has been drawn
// since the last present (the first reshape among them): presents one
// frame cleared to the clear colour, through swap where the window is
// double-buffered (nullptr where it is not), so that Mesa's software path
// sizes the framebuffer from the window as it is now, not as it was at
// that draw (see mesa_framebuffer.cpp).
void present_cleared_frame(void (*swap)());

}  // namespace toolkit::mesa
