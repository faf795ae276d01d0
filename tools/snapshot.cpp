// snapshot PROGRAM TITLE OUTPUT.png [--animated]
//
// Runs PROGRAM on a private Xvfb until its first frame is
// painted and has settled, saves that frame as a PNG and ends the program:
// a way to see what a program draws on a machine without a display. An
// animation never settles; with --animated its first painted frame is
// taken.
#include <harness.h>
#include <x11_display.h>

#include <cstdio>
#include <cstring>
#include <exception>

int main(int argc, char** argv)
{
    bool animated = argc == 5 && std::strcmp(argv[4], "--animated") == 0;
    if (argc != 4 && !animated) {
        std::fprintf(stderr, "usage: snapshot PROGRAM TITLE OUTPUT.png [--animated]\n");
        return 2;
    }
    harness::unwind_on_termination();
    try {
        harness::DisplayServer server(harness::start_bare_x11_display());
        harness::Program program(server, argv[1]);
        program.find_window(argv[2]);
        harness::Image frame = animated
                                   ? program.wait_for_frame(harness::is_painted, "a painted frame")
                                   : program.settled_frame();
        frame.save_png(argv[3]);
        program.key_escape();
        program.wait_exit();
    } catch (const harness::Terminated& termination) {
        harness::end_by(termination);  // its Xvfb and program have ended
    } catch (const std::exception& error) {
        std::fprintf(stderr, "snapshot: %s\n", error.what());
        return 1;
    }
    return 0;
}
