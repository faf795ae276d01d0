// What every program's tests start from, in a fixture named after the
// program: a private server, the program (PROGRAM_PATH) running on it with
// its window found by title, and the window's first settled picture
// (window_shown, which an animated program's fixture replaces).
#pragma once

#include <chosen_display.h>
#include <harness.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "pictures.h"

class ProgramFixture : public ::testing::Test {
protected:
    explicit ProgramFixture(std::string title) : title_(std::move(title)) {}

    void SetUp() override { start(); }

    // Starts the program as before each test: again, once a test has ended
    // it and reset program.
    void start()
    {
        program = std::make_unique<harness::Program>(server, PROGRAM_PATH);
        program->find_window(title_);
        window_shown();
    }

    // What a test starts from once the window is shown: its first settled
    // picture, in frame. A program that animates never settles; its
    // fixture starts from something else.
    virtual void window_shown() { frame = program->settled_frame(); }

    // Resizes the window, unless frame has that size already, and waits
    // for the picture at the new size to settle, into frame; the test ends
    // if it settles at another size.
    void show_at(int width, int height)
    {
        if (frame.width() != width || frame.height() != height)
            frame = harness::resized_picture(*program, width, height);
    }

    harness::Server server;
    std::unique_ptr<harness::Program> program;
    harness::Image frame;  // the picture last waited for

private:
    std::string title_;
};
