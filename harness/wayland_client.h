// The harness's own connection to a wlroots compositor: one virtual
// pointer for the whole connection (a device added per event would reach
// the programs too late, if at all) and copies of the output's pixels.
#pragma once

#include "image.h"

#include <string>

struct wl_buffer;
struct wl_display;
struct wl_output;
struct wl_registry;
struct wl_shm;
struct zwlr_screencopy_manager_v1;
struct zwlr_virtual_pointer_manager_v1;
struct zwlr_virtual_pointer_v1;

namespace harness {

class WaylandClient {
public:
    // Connects to the socket at this path; throws if that fails or the
    // compositor lacks a protocol the harness needs.
    explicit WaylandClient(const std::string& socket_path);
    ~WaylandClient();
    WaylandClient(const WaylandClient&) = delete;
    WaylandClient& operator=(const WaylandClient&) = delete;

    // Pointer input; each returns once the compositor has handled it.
    // Positions are the output's logical pixels (on an output of scale 2,
    // two of its own pixels across); the pointer lands on the pixel's
    // centre.
    void move_pointer(int x, int y);
    void press(int linux_button);
    void release(int linux_button);

    // The output's pixels in this box of logical pixels, as the compositor
    // next shows them: on an output of scale 2, twice as many each way.
    // Parts outside the output are left out.
    Image copy_region(int x, int y, int width, int height);
    int output_width() const { return output_width_; }
    int output_height() const { return output_height_; }

    // Returns once the compositor has handled every request of this
    // connection and of every client whose requests were waiting with them.
    void round_trip();

    // Registry and output listeners fill these in.
    struct Globals {
        wl_shm* shm = nullptr;
        wl_output* output = nullptr;
        zwlr_virtual_pointer_manager_v1* pointer_manager = nullptr;
        zwlr_screencopy_manager_v1* screencopy = nullptr;
        int output_width = 0;  // of its mode, in its own pixels
        int output_height = 0;
        int output_scale = 1;
    };

private:
    void button(int linux_button, bool pressed);
    uint32_t timestamp() const;

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    Globals globals_;
    zwlr_virtual_pointer_v1* pointer_ = nullptr;
    int output_width_ = 0;
    int output_height_ = 0;
};

}  // namespace harness
