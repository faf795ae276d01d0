#!/usr/bin/env bash
# Sourced by ./run and ./check: a private copy of GLFW's Wayland build in a
# build tree, for running the programs natively on Wayland (and a command
# for it, below).
#
# Debian's libglfw3-wayland has the soname and interface of libglfw3, which
# the project builds against, and conflicts with it, so it is never
# installed: its library is unpacked into BUILD/wayland/glfw, which ./run
# and the harness put first on the programs' library path.

# unpack_wayland_glfw BUILD: downloads the package (once; the archive is
# kept in BUILD/wayland) and unpacks its library there.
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

# Run as a command (tools/wayland.sh unpack-glfw BUILD), for a build tree
# that ./check does not unpack into by itself.
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    set -euo pipefail
    top=$(cd "$(dirname "$0")/.." && pwd)
    source "$top/tools/setup.sh"
    case "${1:-}" in
    unpack-glfw) [ $# -eq 2 ] && unpack_wayland_glfw "$2" && exit 0 ;;
    esac
    echo "Usage: tools/wayland.sh unpack-glfw BUILD" >&2
    exit 2
fi
