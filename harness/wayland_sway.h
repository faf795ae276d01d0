// A private sway on its headless backend, run as the Wayland side's window
// manager, and its IPC: what a user's window manager does (close, resize,
// focus) is done through sway's commands, and its tree says where windows
// are.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace harness {

inline constexpr const char* blank_cursor_theme = "harness-blank";

class Sway {
public:
    // Starts sway with its output of this mode and scale, and returns once
    // it serves clients and answers commands.
    Sway(int output_width, int output_height, int output_scale);
    ~Sway() { stop(); }
    Sway(const Sway&) = delete;
    Sway& operator=(const Sway&) = delete;

    // Ends sway at once, as when a compositor goes away.
    void stop();

    // Its private XDG_RUNTIME_DIR, and its socket's name and path there.
    const std::string& runtime_dir() const { return runtime_dir_; }
    const std::string& socket_name() const { return socket_name_; }
    std::string socket_path() const { return runtime_dir_ + "/" + socket_name_; }
    // Where the cursor theme that sway and the programs use is, and its
    // name (XCURSOR_PATH, XCURSOR_THEME).
    std::string cursor_path() const { return runtime_dir_ + "/icons"; }

    // Runs one command; throws if sway refuses it.
    void command(const std::string& text);
    // Every output, workspace and window, as sway's get_tree gives them.
    nlohmann::json tree();
    // Its input devices, as get_inputs gives them.
    nlohmann::json inputs();

private:
    std::string request(uint32_t type, const std::string& payload);
    void write_config(int output_width, int output_height, int output_scale) const;
    void wait_until_serving(int output_width, int output_height);

    int pid_ = -1;
    int ipc_ = -1;
    std::string runtime_dir_;
    std::string socket_name_;
};

}  // namespace harness
