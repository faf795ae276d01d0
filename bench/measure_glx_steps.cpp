// One level below the window libraries: bench_glx_steps (glx_steps.cpp)
// times the Xlib and GLX steps of opening a window and showing a frame one
// by one; the medians over a few runs.
#include "measurements.h"

#include "statistics.h"

#include <map>
#include <sstream>

namespace bench {
namespace {

const int glx_step_runs = 10;

struct StepTimes {
    std::map<std::string, std::vector<double>> ms;
    std::vector<std::string> order;  // as the steps come
    std::string configs = "?";       // how many configurations the server offers
    std::string queries = "?";       // attribute queries to compare them all
    std::string failure;
};

// "step milliseconds" lines, and two counts.
void add_run(StepTimes& times, const std::string& output)
{
    std::istringstream lines(output);
    std::string name;
    std::string value;
    while (lines >> name >> value) {
        if (name == "configs") {
            times.configs = value;
        } else if (name == "queries") {
            times.queries = value;
        } else {
            if (!times.ms.count(name))
                times.order.push_back(name);
            times.ms[name].push_back(std::stod(value));
        }
    }
}

std::string step_label(const std::string& name, const StepTimes& times)
{
    const std::map<std::string, std::string> labels = {
        {"open_display", "XOpenDisplay"},
        {"input_method", "XOpenIM, locale from the environment (GLFW opens one in glfwInit)"},
        {"glx_initialise", "GLX initialisation: the driver is loaded"},
        {"get_configs", "glXGetFBConfigs: " + times.configs + " configurations"},
        {"query_every_config", "every configuration's 17 compared attributes, " + times.queries +
                                   " glXGetFBConfigAttrib calls (how GLFW chooses)"},
        {"choose_config", "one glXChooseFBConfig call instead"},
        {"window_mapped", "XCreateWindow and XMapWindow, until mapped"},
        {"create_context", "glXCreateNewContext"},
        {"make_current", "glXMakeContextCurrent"},
        {"first_frame", "glClear and glFlush"},
    };
    auto label = labels.find(name);
    return label == labels.end() ? name : label->second;
}

double median_of(const StepTimes& times, const std::string& name)
{
    auto found = times.ms.find(name);
    return found == times.ms.end() ? 0 : median(found->second);
}

// What a program that opens its window with these calls itself needs: every
// step but the input method (which a program that takes no text does not
// need) and GLFW's way of choosing the configuration (glXChooseFBConfig
// chooses instead); and what those two add.
std::string least_window_sum(const StepTimes& times)
{
    const std::string extra[] = {"input_method", "query_every_config"};
    double least = 0;
    for (const std::string& name : times.order)
        if (name != extra[0] && name != extra[1])
            least += median_of(times, name);
    return format(
        "Opening the window and showing a cleared frame with Xlib and GLX directly, "
        "letting glXChooseFBConfig choose and opening no input method: %.1f ms (the "
        "sum of the medians of the other rows). Querying every configuration adds "
        "%.1f ms to that, and the input method %.1f ms.\n",
        least, median_of(times, extra[1]), median_of(times, extra[0]));
}

}  // namespace

Section measure_glx_steps(harness::DisplayServer& server)
{
    progress(format("Xlib and GLX steps, %d runs", glx_step_runs));
    StepTimes times;
    for (int run = 0; run < glx_step_runs && times.failure.empty(); ++run) {
        harness::Program steps(server, BENCH_GLX_STEPS, {"500", "400", "single", "16"});
        int status = steps.wait_exit();
        if (status != 0)
            times.failure =
                format("bench_glx_steps ended with status %d: ", status) + steps.errors();
        add_run(times, steps.output());
    }
    Section section;
    std::ostringstream out;
    out << "| Step | Median ms (IQR) |\n|---|---|\n";
    for (const std::string& name : times.order)
        out << "| " << step_label(name, times) << " | " << median_iqr(times.ms[name], "%.2f")
            << " |\n";
    if (!times.failure.empty()) {
        out << "| " << times.failure << " | |\n";
        section.misses.push_back(times.failure);
    } else {
        out << "\n" << least_window_sum(times);
    }
    section.text = out.str();
    return section;
}

}  // namespace bench
