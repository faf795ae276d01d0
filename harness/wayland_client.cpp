/*
 * Acts as a Wayland client that moves and clicks a virtual pointer and copies parts of the output
 * into Images. Requests wait in a queue until dispatch_until flushes them, and answers come as
 * listener calls made from inside it, which set fields of Globals or Copy, or a plain flag, that
 * the waiting code tests. The constructor has to collect the globals and the output's mode first,
 * as everything else uses them. Pointer requests end in a round trip, while copy_region waits
 * twice on one Copy: for the buffer's description, then for the pixels.
 */
#include "wayland_client.h"

#include "fail.h"
#include "process.h"

#include "wlr-screencopy-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

namespace harness {
namespace {

// Dispatches the connection's events until done() holds; fails if the
// connection breaks or the compositor does not answer by the hang deadline.
void dispatch_until(wl_display* display, const std::function<bool()>& done)
{
    auto end = Clock::now() + hang_deadline;
    while (!done()) {
        // Preparing to read fails while events are still queued, so those are dispatched first.
        // Once it succeeds, it must be matched by one read or one cancel, which each path below
        // does.
        while (wl_display_prepare_read(display) != 0)
            if (wl_display_dispatch_pending(display) < 0)
                fail("lost the connection to the compositor");
        // The events just dispatched may have been the awaited ones, and polling would then wait
        // for nothing.
        if (done()) {
            wl_display_cancel_read(display);
            break;
        }
        // Without the flush the request whose answer is awaited might never leave this process.
        wl_display_flush(display);
        pollfd readable = {wl_display_get_fd(display), POLLIN, 0};
        if (poll(&readable, 1, 100) > 0) {
            if (wl_display_read_events(display) < 0)
                fail("lost the connection to the compositor");
        } else {
            wl_display_cancel_read(display);
        }
        if (wl_display_dispatch_pending(display) < 0)
            fail("lost the connection to the compositor");
        if (Clock::now() >= end)
            fail("the compositor did not answer");
    }
}

// libwayland aborts on an event whose listener entry is null, so events of no interest get empty
// functions.
void output_geometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*,
                     const char*, int32_t)
{
}

void output_mode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t)
{
    auto* globals = static_cast<WaylandClient::Globals*>(data);
    // An output may list several modes, and only the current one gives its size.
    if (flags & WL_OUTPUT_MODE_CURRENT) {
        globals->output_width = width;
        globals->output_height = height;
    }
}

void output_done(void*, wl_output*) {}
void output_scale(void* data, wl_output*, int32_t scale)
{
    static_cast<WaylandClient::Globals*>(data)->output_scale = scale;
}
void output_text(void*, wl_output*, const char*) {}

// The two text entries are for the name and description events, which wl_output sends from version
// 4 on; the output is bound at 2 at most.
const wl_output_listener output_listener = {output_geometry, output_mode, output_done,
                                            output_scale,    output_text, output_text};

void registry_global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                     uint32_t version)
{
    auto* globals = static_cast<WaylandClient::Globals*>(data);
    // Binding above the advertised version is a protocol error, so the lower of the two is taken:
    // offered 4 with highest 2 binds 2, offered 1 binds 1.
    auto bind = [&](const wl_interface* wanted, uint32_t highest) {
        return wl_registry_bind(registry, name, wanted, std::min(version, highest));
    };
    if (std::strcmp(interface, wl_shm_interface.name) == 0) {
        globals->shm = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));
    } else if (std::strcmp(interface, wl_output_interface.name) == 0 && !globals->output) {
        // Only the first output announced is bound; pointer positions and copies are reckoned by
        // its size.
        globals->output = static_cast<wl_output*>(bind(&wl_output_interface, 2));
        wl_output_add_listener(globals->output, &output_listener, globals);
    } else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
        globals->pointer_manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            bind(&zwlr_virtual_pointer_manager_v1_interface, 1));
    } else if (std::strcmp(interface, zwlr_screencopy_manager_v1_interface.name) == 0) {
        globals->screencopy = static_cast<zwlr_screencopy_manager_v1*>(
            bind(&zwlr_screencopy_manager_v1_interface, 3));
    }
}

void registry_global_remove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener registry_listener = {registry_global, registry_global_remove};

void callback_done(void* data, wl_callback*, uint32_t)
{
    *static_cast<bool*>(data) = true;
}

const wl_callback_listener callback_listener = {callback_done};

// One screencopy frame: the compositor names the buffer it wants, the
// harness supplies one in shared memory, and the compositor fills it at
// its next output frame.
struct Copy {
    uint32_t format = 0;
    int width = 0;
    int height = 0;
    // Bytes from the start of one row to the next, which may be more than width * 4.
    int stride = 0;
    // The next two are separate because the buffer event describes the shared-memory buffer, while
    // buffer_done, sent from version 3 on, says that no more kinds follow.
    bool buffer_named = false;
    bool buffers_listed = false;
    // The buffer's first row is then the bottom of the picture.
    bool y_inverted = false;
    // One of these two ends the wait for the pixels.
    bool ready = false;
    bool failed = false;
};

void frame_buffer(void* data, zwlr_screencopy_frame_v1*, uint32_t format, uint32_t width,
                  uint32_t height, uint32_t stride)
{
    auto* copy = static_cast<Copy*>(data);
    copy->format = format;
    copy->width = int(width);
    copy->height = int(height);
    copy->stride = int(stride);
    copy->buffer_named = true;
}

void frame_flags(void* data, zwlr_screencopy_frame_v1*, uint32_t flags)
{
    static_cast<Copy*>(data)->y_inverted = flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT;
}

void frame_ready(void* data, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t)
{
    static_cast<Copy*>(data)->ready = true;
}

void frame_failed(void* data, zwlr_screencopy_frame_v1*)
{
    static_cast<Copy*>(data)->failed = true;
}

void frame_damage(void*, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t, uint32_t) {}
void frame_linux_dmabuf(void*, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) {}

void frame_buffer_done(void* data, zwlr_screencopy_frame_v1*)
{
    static_cast<Copy*>(data)->buffers_listed = true;
}

const zwlr_screencopy_frame_v1_listener frame_listener = {
    frame_buffer, frame_flags,        frame_ready,      frame_failed,
    frame_damage, frame_linux_dmabuf, frame_buffer_done};

// 0xRRGGBB of a pixel in one of the 32-bit formats a compositor offers for
// shared memory.
uint32_t rgb_of(uint32_t pixel, uint32_t format)
{
    // The first pair already has red on top, so only the alpha or unused byte is masked off. The
    // second has red lowest, so red and blue change places: 0xff332211 becomes 0x112233.
    switch (format) {
    case WL_SHM_FORMAT_ARGB8888:
    case WL_SHM_FORMAT_XRGB8888: return pixel & 0xffffff;
    case WL_SHM_FORMAT_ABGR8888:
    case WL_SHM_FORMAT_XBGR8888:
        return (pixel & 0xff) << 16 | (pixel & 0xff00) | (pixel >> 16 & 0xff);
    default: fail("the compositor offers screen copies in an unknown format");
    }
}

// A wl_buffer over memory of its own.
class SharedBuffer {
public:
    SharedBuffer(wl_shm* shm, const Copy& copy) : size_(size_t(copy.stride) * size_t(copy.height))
    {
        int fd = memfd_create("harness-screencopy", MFD_CLOEXEC);
        if (fd < 0 || ftruncate(fd, off_t(size_)) != 0)
            fail("cannot make shared memory for a screen copy");
        void* memory = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (memory == MAP_FAILED) {
            close(fd);
            fail("cannot map shared memory for a screen copy");
        }
        data_ = static_cast<const uint8_t*>(memory);
        // The compositor receives its own duplicate of fd, and the buffer keeps the pool's memory
        // alive, so both the pool and fd can go once the buffer is made.
        wl_shm_pool* pool = wl_shm_create_pool(shm, fd, int32_t(size_));
        buffer_ =
            wl_shm_pool_create_buffer(pool, 0, copy.width, copy.height, copy.stride, copy.format);
        wl_shm_pool_destroy(pool);
        close(fd);
    }
    ~SharedBuffer()
    {
        wl_buffer_destroy(buffer_);
        munmap(const_cast<uint8_t*>(data_), size_);
    }
    // A copy would destroy the same wl_buffer and unmap the same memory a second time.
    SharedBuffer(const SharedBuffer&) = delete;
    SharedBuffer& operator=(const SharedBuffer&) = delete;

    wl_buffer* buffer() const { return buffer_; }
    uint32_t pixel(const Copy& copy, int x, int y) const
    {
        uint32_t value;
        // y counts rows as they are stored, whichever way up the picture is. With a stride of
        // 2048, pixel (3, 2) starts at byte 2 * 2048 + 3 * 4 = 4108.
        std::memcpy(&value, data_ + size_t(y) * size_t(copy.stride) + size_t(x) * 4, 4);
        return value;
    }

private:
    size_t size_;
    const uint8_t* data_ = nullptr;
    wl_buffer* buffer_ = nullptr;
};

}  // namespace

WaylandClient::WaylandClient(const std::string& socket_path)
{
    display_ = wl_display_connect(socket_path.c_str());
    if (!display_)
        fail("cannot connect to the compositor at " + socket_path);
    // A constructor that throws never gets its destructor run, so the connection has to be closed
    // here.
    try {
        registry_ = wl_display_get_registry(display_);
        wl_registry_add_listener(registry_, &registry_listener, &globals_);
        // registry_global binds the output during the first round trip. The output's events answer
        // that bind, so it takes a second one to be sure they have come.
        round_trip();  // the globals
        round_trip();  // the output's mode
        if (!globals_.shm || !globals_.output || !globals_.pointer_manager || !globals_.screencopy)
            fail("the compositor lacks wl_shm, an output, virtual pointers or screen copies");
        // The mode is in the output's own pixels, while callers use logical ones: 2560 at scale 2
        // gives 1280. The scale stays 1 if the output reports none.
        output_width_ = globals_.output_width / globals_.output_scale;
        output_height_ = globals_.output_height / globals_.output_scale;
        pointer_ = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(globals_.pointer_manager,
                                                                          nullptr);
        // The compositor has then handled the pointer's creation before the first motion is sent.
        round_trip();
    } catch (...) {
        wl_display_disconnect(display_);
        throw;
    }
}

WaylandClient::~WaylandClient()
{
    // Every proxy goes before the connection it belongs to. The globals cannot be null here,
    // because the constructor throws unless it found all four.
    zwlr_virtual_pointer_v1_destroy(pointer_);
    zwlr_virtual_pointer_manager_v1_destroy(globals_.pointer_manager);
    zwlr_screencopy_manager_v1_destroy(globals_.screencopy);
    wl_output_destroy(globals_.output);
    wl_shm_destroy(globals_.shm);
    wl_registry_destroy(registry_);
    wl_display_disconnect(display_);
}

void WaylandClient::round_trip()
{
    bool done = false;
    // The compositor handles a connection's requests in order, so its answer to this sync shows
    // that it has dealt with those sent earlier.
    wl_callback* callback = wl_display_sync(display_);
    wl_callback_add_listener(callback, &callback_listener, &done);
    dispatch_until(display_, [&] { return done; });
    wl_callback_destroy(callback);
}

uint32_t WaylandClient::timestamp() const
{
    using std::chrono::duration_cast;
    // The cast keeps the low 32 bits, so the value wraps round about every 49.7 days.
    return uint32_t(duration_cast<milliseconds>(Clock::now().time_since_epoch()).count());
}

// Absolute positions are fractions of the extent: twice the output's size
// puts the pointer on pixel centres exactly, so no rounding moves it to the
// pixel before.
void WaylandClient::move_pointer(int x, int y)
{
    // On an output 1280 wide, x = 3 is sent as 7 of 2560, which is 3.5 logical pixels: the middle
    // of pixel 3.
    zwlr_virtual_pointer_v1_motion_absolute(pointer_, timestamp(), uint32_t(2 * x + 1),
                                            uint32_t(2 * y + 1), uint32_t(2 * output_width_),
                                            uint32_t(2 * output_height_));
    // The frame request marks the motion as a complete group of pointer events.
    zwlr_virtual_pointer_v1_frame(pointer_);
    round_trip();
}

void WaylandClient::button(int linux_button, bool pressed)
{
    zwlr_virtual_pointer_v1_button(
        pointer_, timestamp(), uint32_t(linux_button),
        pressed ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
    zwlr_virtual_pointer_v1_frame(pointer_);
    round_trip();
}

void WaylandClient::press(int linux_button)
{
    button(linux_button, true);
}

void WaylandClient::release(int linux_button)
{
    button(linux_button, false);
}

Image WaylandClient::copy_region(int x, int y, int width, int height)
{
    // The box is cut to the output: x = -1 with width 12 becomes 0 to 11, so 11 columns. A box
    // wholly outside gives an empty Image without asking the compositor.
    int left = std::max(x, 0);
    int top = std::max(y, 0);
    int right = std::min(x + width, output_width_);
    int bottom = std::min(y + height, output_height_);
    if (right <= left || bottom <= top)
        return {};
    Copy copy;
    // The 0 leaves the pointer's cursor out of the copy.
    zwlr_screencopy_frame_v1* frame = zwlr_screencopy_manager_v1_capture_output_region(
        globals_.screencopy, 0, globals_.output, left, top, right - left, bottom - top);
    zwlr_screencopy_frame_v1_add_listener(frame, &frame_listener, &copy);
    // Before version 3 no buffer_done event exists, and waiting for one would last until the hang
    // deadline.
    const bool lists_buffers = zwlr_screencopy_frame_v1_get_version(frame) >= 3;
    dispatch_until(display_, [&] {
        return copy.failed || (copy.buffer_named && (copy.buffers_listed || !lists_buffers));
    });
    if (copy.failed) {
        zwlr_screencopy_frame_v1_destroy(frame);
        fail("the compositor could not copy the screen");
    }
    // The buffer has to match the format, size and stride the compositor named, so it can be made
    // only now. It stays alive to the end, as the loop below reads from it.
    SharedBuffer buffer(globals_.shm, copy);
    zwlr_screencopy_frame_v1_copy(frame, buffer.buffer());
    dispatch_until(display_, [&] { return copy.ready || copy.failed; });
    // Destroyed before the check, so that a failed copy releases the frame too.
    zwlr_screencopy_frame_v1_destroy(frame);
    if (copy.failed)
        fail("the compositor could not copy the screen");
    // Sized by what the compositor named, not by the box asked for, since at scale 2 the copy has
    // twice as many pixels each way.
    std::vector<uint32_t> pixels(size_t(copy.width) * size_t(copy.height));
    for (int row = 0; row < copy.height; ++row) {
        // Image wants the top row first. In an inverted buffer of 800 rows, row 0 is therefore
        // read from row 799.
        int source_row = copy.y_inverted ? copy.height - 1 - row : row;
        for (int column = 0; column < copy.width; ++column)
            pixels[size_t(row) * size_t(copy.width) + size_t(column)] =
                rgb_of(buffer.pixel(copy, column, source_row), copy.format);
    }
    return Image(copy.width, copy.height, std::move(pixels));
}

}  // namespace harness
