#!/usr/bin/env bash
# Sourced by ./run and ./check: what the programs need to run natively on
# Wayland (and a command for it, below).
#
# GLFW 3.4 and later is one library for X11 and Wayland, and the programs
# run on Wayland with it as they are. GLFW 3.3 came as one build per window
# system: Debian's libglfw3-wayland has the soname and interface of the
# libglfw3 the project builds against, and conflicts with it, so it is
# never installed: its library is unpacked into BUILD/wayland/glfw, which
# ./run and the harness put first on the programs' library path.

# glfw_runs_on_wayland PROGRAM: whether the GLFW library PROGRAM loads runs
# natively on Wayland by itself, as its exports say: GLFW 3.4 and later
# exports glfwPlatformSupported and is built for both window systems; of
# 3.3's builds, only the Wayland one exports glfwGetWaylandDisplay.
glfw_runs_on_wayland() {
    local library
    library=$(ldd "$1" 2>/dev/null | awk '$1 == "libglfw.so.3" { print $3 }')
    [ -n "$library" ] || return 1
    nm -D --defined-only "$library" 2>/dev/null |
        awk '$3 == "glfwPlatformSupported" || $3 == "glfwGetWaylandDisplay" { found = 1 }
             END { exit !found }'
}

# unpack_wayland_glfw BUILD: downloads GLFW 3.3's Wayland build (once; the
# archive is kept in BUILD/wayland) and unpacks its library there.
unpack_wayland_glfw() {
    local target=$1/wayland/glfw
    [ -e "$target/libglfw.so.3" ] && return 0
    local downloads=$1/wayland/download work
    mkdir -p "$downloads"
    chmod 755 "$downloads"  # apt's download sandbox writes there
    if ! ls "$downloads"/libglfw3-wayland_*.deb >/dev/null 2>&1; then
        (cd "$downloads" && run_step apt-get download libglfw3-wayland) ||
            { echo "Could not download libglfw3-wayland for the Wayland runs" >&2; return 1; }
    fi
    work=$(mktemp -d)
    dpkg-deb -x "$downloads"/libglfw3-wayland_*.deb "$work" &&
        mkdir -p "$target" && cp -a "$work"/usr/lib/*/libglfw.so.3* "$target"/
    local status=$?
    rm -rf "$work"
    [ $status -eq 0 ] || echo "Could not unpack libglfw3-wayland into $target" >&2
    return $status
}

# provide_wayland_glfw BUILD PROGRAM: makes sure PROGRAM, built in BUILD,
# finds a GLFW that runs on Wayland: the system's, or the private copy.
provide_wayland_glfw() {
    glfw_runs_on_wayland "$2" && return 0
    [ -e "$1/wayland/glfw/libglfw.so.3" ] ||
        step "Unpacking GLFW's Wayland build into ${1#"$PWD"/}/wayland/glfw"
    unpack_wayland_glfw "$1"
}

# Run as a command (tools/wayland.sh unpack-glfw BUILD), for a build tree
# that ./check does not provide for by itself.
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    set -euo pipefail
    top=$(cd "$(dirname "$0")/.." && pwd)
    source "$top/tools/setup.sh"
    if [ "${1:-}" != unpack-glfw ] || [ $# -ne 2 ]; then
        echo "Usage: tools/wayland.sh unpack-glfw BUILD" >&2
        exit 2
    fi
    provide_wayland_glfw "$2" "$2/toolkit_probe"
fi
