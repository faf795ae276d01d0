# The Debian packages each use of the project needs, in one place: what
# the matching CMake configuration finds, and what its programs and tests
# run. Sourced by tools/setup.sh; ./run, ./check, tools/gallery and
# bench/run install the groups they use. Where Debian 12 and 13 name a
# package differently, or only one of them has it, the entry is "A|B":
# either counts as installed, and the first that apt offers is installed
# (install_missing).

# The programs alone (BUILD_TESTING=OFF): GLFW, GL, GLU and Xlib to build
# against, and Mesa's GL driver to run on.
program_packages=(cmake make g++ libglfw3-dev libgl-dev libglu1-mesa-dev libx11-dev libgl1-mesa-dri)

# The programs natively on Wayland (./run on a Wayland desktop): what GLFW
# runs on there (the private copy of GLFW 3.3's Wayland build needs it all;
# GLFW 3.4 brings the libraries itself, but not Mesa's EGL driver), and
# the libdecor plugin through which GLFW 3.4 draws a title bar and close
# box where the compositor draws none.
wayland_run_packages=(libwayland-client0 libwayland-cursor0 libwayland-egl1 libxkbcommon0 libegl1
                      libegl-mesa0 libdecor-0-plugin-1-cairo)

# The snapshot tool (BUILD_TOOLS=ON): the harness's core (libpng) and its
# X11 display (XTest, the SYNC extension, xcb-glx, found through
# pkg-config), and the private X server it runs programs on.
snapshot_packages=(pkg-config libpng-dev libxtst-dev libxext-dev libxcb-glx0-dev xvfb)

# tools/fresh-machine: mmdebstrap to make the machine, and a private X
# server with xwininfo to see the window a program opens there.
fresh_machine_packages=(mmdebstrap xvfb x11-utils)

# tools/format: the one clang-format the tree is formatted with.
format_packages=(clang-format-19)

# The test suites on X11 (BUILD_TESTING=ON): the snapshot tool's, and
# GoogleTest; the install and package tests' dpkg-shlibdeps, file, lintian,
# desktop-file-validate and man; and what tools/fresh-machine and
# tools/format need, which the scripts test runs (on machines of a
# stand-in base, with xev for a window).
x11_test_packages=("${snapshot_packages[@]}" libgtest-dev dpkg-dev file lintian desktop-file-utils
                   man-db "${fresh_machine_packages[@]}" "${format_packages[@]}")

# Their runs under window managers: the managers (i3 with the font its
# configuration names, openbox) and wmctrl, which asks a manager to close
# or resize a window.
window_manager_packages=(i3-wm fonts-dejavu-core openbox wmctrl)

# Their runs on Wayland (WAYLAND_TESTS=ON): the harness's Wayland display
# (wayland-client and wayland-scanner, the wlroots protocols' descriptions,
# which Debian ships with their Rust bindings, EGL to ask what frame
# buffers there are, JSON for sway's IPC), sway as the headless
# compositor, wtype for keys, and what GLFW runs on there.
wayland_test_packages=(libwayland-dev "librust-wayland-protocols-wlr-dev|librust-wayland-protocols-dev"
                       libegl-dev nlohmann-json3-dev sway wtype "${wayland_run_packages[@]}")

# Their runs in a browser against the web build (BROWSER_TESTS=ON): the
# harness's browser display (JSON for the DevTools protocol) and the
# headless Chromium it drives.
browser_test_packages=(nlohmann-json3-dev chromium)

# Their runs against the Windows build (WINE_TESTS=ON, cmake --preset
# windows): the MinGW-w64 cross-compiler and Wine.
windows_packages=(g++-mingw-w64-x86-64-posix wine64)

# tools/gallery, besides the snapshot tool's: ImageMagick (the build it
# calls by path: 6, or 7 where there is no 6), which makes the animated
# programs' pictures.
gallery_packages=("${snapshot_packages[@]}" "imagemagick-6.q16|imagemagick-7.q16")

# The benchmarks (BENCHMARKS=ON): the snapshot tool's, and for the web
# pages' the browser tests' (JSON for DevTools, Chromium) and the web
# build's (Emscripten, highlight.js).
bench_packages=("${snapshot_packages[@]}" "${browser_test_packages[@]}" emscripten node-highlight.js)

# The web build (./run --web, cmake --preset web): Emscripten, CMake and a
# native compiler for the host tools (the list's check, the site's pages),
# and highlight.js for the pages' sources. GLU's source comes from Debian's
# archive through tools/web.sh.
web_packages=(cmake make g++ emscripten node-highlight.js)
