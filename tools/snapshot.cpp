// snapshot PROGRAM TITLE OUTPUT.png
//
// Runs PROGRAM on a private virtual X server until its first frame
// settles, saves that frame as a PNG and ends the program: a way to see
// what a program draws on a machine without a display. An animation never
// settles; it is taken as it stands after a few seconds.
#include <harness.h>

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: snapshot PROGRAM TITLE OUTPUT.png\n");
        return 2;
    }
    try {
        harness::XServer server;
        harness::Program program(server, argv[1]);
        program.find_window(argv[2]);
        harness::Image frame;
        try {
            frame = program.settled_frame(harness::milliseconds(3000));
        } catch (const std::exception&) {
            frame = program.grab();
        }
        frame.save_png(argv[3]);
        program.key_escape();
        program.wait_exit();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "snapshot: %s\n", error.what());
        return 1;
    }
    return 0;
}
