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
    [ -n "$library" ] && library_defines "$library" glfwPlatformSupported glfwGetWaylandDisplay
}

# library_defines LIBRARY SYMBOL...: whether the shared library, read
# whole, defines any of these.
library_defines() {
    local library=$1
    shift
    nm -D --defined-only "$library" 2>/dev/null |
        awk -v wanted=" $* " 'index(wanted, " " $3 " ") { found = 1 } END { exit !found }'
}

# unpack_wayland_glfw BUILD: downloads GLFW 3.3's Wayland build (once; the
# package is kept in BUILD/wayland/download) and unpacks its library into
# BUILD/wayland/glfw. Both are made under temporary names and renamed when
# whole, so an interrupted run leaves neither half made; a kept package that
# does not unpack whole (from before that, or damaged since) is downloaded
# again.
unpack_wayland_glfw() {
    local wayland=$1/wayland
    local target=$wayland/glfw downloads=$wayland/download work kept
    is_wayland_glfw "$target/libglfw.so.3" && return 0
    mkdir -p "$downloads" || return 1
    chmod 755 "$downloads"  # apt's download sandbox writes there
    work=$(mktemp -d "$wayland/glfw.XXXXXX") || return 1
    temporaries+=("$work")
    kept=$(kept_wayland_glfw "$downloads")
    if [ -z "$kept" ] || ! unpack_glfw_package "$kept" "$work" 2>/dev/null; then
        [ -z "$kept" ] ||
            step "$(shown_path "$kept") does not unpack (damaged, or partly downloaded): downloading it again"
        rm -rf "$work" && mkdir "$work" && download_wayland_glfw "$downloads" || return 1
        kept=$(kept_wayland_glfw "$downloads")
        unpack_glfw_package "$kept" "$work" ||
            { echo "Could not unpack $kept into $target" >&2; return 1; }
    fi
    rm -rf "$target" && mv -T "$work" "$target" || is_wayland_glfw "$target/libglfw.so.3" ||
        { echo "Could not unpack libglfw3-wayland into $target" >&2; return 1; }
}

# is_wayland_glfw LIBRARY: whether it is a whole library of GLFW 3.3's
# Wayland build.
is_wayland_glfw() {
    library_defines "$1" glfwGetWaylandDisplay
}

# The one package of GLFW's Wayland build kept in DOWNLOADS, printed;
# nothing where there is none, or more than one (which are removed).
kept_wayland_glfw() {
    local packages=("$1"/libglfw3-wayland_*.deb)
    [ -e "${packages[0]}" ] || return 0
    if [ ${#packages[@]} -ne 1 ]; then
        rm -f "${packages[@]}"
        return 0
    fi
    echo "${packages[0]}"
}

# unpack_glfw_package PACKAGE DIRECTORY: its library, read whole, into
# DIRECTORY.
unpack_glfw_package() {
    local unpacked=$2/unpacked
    dpkg-deb -x "$1" "$unpacked" && cp -a "$unpacked"/usr/lib/*/libglfw.so.3* "$2"/ &&
        rm -rf "$unpacked" && is_wayland_glfw "$2/libglfw.so.3"
}

# download_wayland_glfw DOWNLOADS: the package, downloaded beside where it
# is kept and moved there once whole, in place of any kept before.
download_wayland_glfw() {
    local downloads=$1 partial
    partial=$(mktemp -d "$downloads/partial.XXXXXX") || return 1
    temporaries+=("$partial")
    chmod 755 "$partial"
    (cd "$partial" && run_step apt-get download libglfw3-wayland) &&
        rm -f "$downloads"/libglfw3-wayland_*.deb && mv "$partial"/libglfw3-wayland_*.deb "$downloads"/ ||
        { echo "Could not download libglfw3-wayland for the Wayland runs" >&2; return 1; }
    rm -rf "$partial"
}

# provide_wayland_glfw BUILD PROGRAM: makes sure PROGRAM, built in BUILD,
# finds a GLFW that runs on Wayland: the system's, or the private copy.
provide_wayland_glfw() {
    glfw_runs_on_wayland "$2" && return 0
    is_wayland_glfw "$1/wayland/glfw/libglfw.so.3" ||
        step "Unpacking GLFW's Wayland build into $(shown_path "$1")/wayland/glfw"
    unpack_wayland_glfw "$1"
}

# Run as a command (tools/wayland.sh unpack-glfw BUILD), for a build tree
# that ./check does not provide for by itself.
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    set -euo pipefail
    source "$(dirname "$(readlink -f "$0")")/setup.sh"
    if [ "${1:-}" != unpack-glfw ] || [ $# -ne 2 ]; then
        echo "Usage: tools/wayland.sh unpack-glfw BUILD" >&2
        exit 2
    fi
    provide_wayland_glfw "$2" "$2/toolkit_probe"
fi
