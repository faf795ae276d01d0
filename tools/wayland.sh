# What the Wayland runs of the tests need on Debian 12. Sourced by
# tools/setup.sh, which installs these packages with its own; run as
# `tools/wayland.sh unpack-glfw DIR` by CMake, which puts a private copy of
# GLFW's Wayland build into the build tree.

# sway as the headless compositor and window manager, wtype for keys;
# Wayland's client library and the descriptions of the two wlroots
# protocols the harness speaks itself (virtual pointer, screen copy),
# which Debian ships with its Rust bindings; JSON for sway's IPC; and what
# GLFW's Wayland build runs on.
wayland_runtime_packages=(libwayland-client0 libwayland-cursor0 libwayland-egl1 libxkbcommon0
                          libegl1 libegl-mesa0)
wayland_packages=(sway wtype libwayland-dev librust-wayland-protocols-dev nlohmann-json3-dev
                  "${wayland_runtime_packages[@]}")
if declare -p packages >/dev/null 2>&1; then
    packages+=("${wayland_packages[@]}")
fi

# Debian's libglfw3-wayland has the soname and interface of libglfw3, which
# the project builds against, and conflicts with it, so it is never
# installed: its library is unpacked into DIR, which the harness puts first
# on the programs' library path.
unpack_wayland_glfw() {
    local target=$1
    [ -e "$target/libglfw.so.3" ] && return 0
    local work
    work=$(mktemp -d)
    chmod 755 "$work"  # apt's download sandbox writes there
    if ! (cd "$work" && apt-get download libglfw3-wayland && dpkg-deb -x libglfw3-wayland_*.deb unpacked) \
        >"$work/log" 2>&1; then
        tail -5 "$work/log" >&2
        echo "Could not fetch libglfw3-wayland for the Wayland runs of the tests" >&2
        rm -rf "$work"
        return 1
    fi
    mkdir -p "$target"
    cp -a "$work"/unpacked/usr/lib/*/libglfw.so.3* "$target"/
    rm -rf "$work"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    set -euo pipefail
    case "${1:-}" in
    unpack-glfw) unpack_wayland_glfw "$2" ;;
    *) echo "Usage: tools/wayland.sh unpack-glfw DIR" >&2; exit 2 ;;
    esac
fi
