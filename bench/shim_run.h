// Starting a program with the frame shim (frame_shim.cpp) preloaded, on the
// benchmarks' server, waiting for the shim to end it and reading what the
// shim wrote.
#pragma once

#include <harness.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bench {

struct ShimRun {
    bool ok = false;
    std::string error;  // why not, when not ok
    // Each interposed call's first entry ("name<") and return ("name>"),
    // in ns after the moment just before the program was started.
    std::vector<std::pair<std::string, long long>> stamps;
    std::map<int, int> hints;                 // the GLFW window hints the program gave
    std::map<std::string, std::string> info;  // the shim's other lines, by key
};

class Shim {
public:
    // Programs run on the display that environment names; the shim writes
    // its report into work_dir.
    Shim(harness::Environment display, std::string shim_path, std::string work_dir);

    // Runs words until the first frame is on the window.
    ShimRun first_frame(const std::vector<std::string>& words) const;
    // Runs words for warmup_frames frames, then counts frames for measure_ms.
    ShimRun frame_rate(const std::vector<std::string>& words, int warmup_frames,
                       int measure_ms) const;

private:
    ShimRun run(const std::vector<std::string>& words, const harness::Environment& mode) const;

    harness::Environment display_;
    std::string shim_path_;
    std::string output_;
};

// The stamp's time, or -1 if the run has none of that name.
long long stamp_of(const ShimRun& run, const std::string& name);
// From the start to the first frame on the window, in ms: the return of the
// first glFlush, or of the buffer swap after it when double-buffered.
double startup_ms(const ShimRun& run);
// A frame-rate run's frames per second.
double frames_per_second(const ShimRun& run);
// The object the first glFlush was called from: the program's executable,
// when the run measured what it should.
bool flushed_by(const ShimRun& run, const std::string& executable);

}  // namespace bench
