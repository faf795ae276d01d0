# Sourced by ./run and ./check: installs what is missing on Debian 12 and
# builds the project into build/.

packages=(cmake make g++ pkg-config libglfw3-dev libgl-dev libglu1-mesa-dev libgl1-mesa-dri
          libx11-dev libxtst-dev libpng-dev libgtest-dev xvfb xauth)
source "$top/tools/wayland.sh"  # and what the Wayland runs need

install_missing() {
    local missing=()
    for package in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing packages: ${missing[*]}. Install them as root: apt-get install ${missing[*]}" >&2
        exit 1
    fi
    echo "Installing ${missing[*]}" >&2
    local log
    log=$(mktemp)
    { apt-get update && DEBIAN_FRONTEND=noninteractive \
        apt-get install -y --no-install-recommends "${missing[@]}"; } >"$log" 2>&1 ||
        { tail -20 "$log" >&2; echo "Could not install ${missing[*]}" >&2; exit 1; }
    rm -f "$log"
}

# build_project [TARGET...]: all targets when none is named.
build_project() {
    local targets=()
    [ $# -gt 0 ] && targets=(--target "$@")
    cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        ${CI:+-DCMAKE_COMPILE_WARNING_AS_ERROR=ON} >/dev/null &&
        cmake --build "$top/build" -j"$(nproc)" "${targets[@]}" >/dev/null ||
        { echo "The build failed; rerun cmake --build build for details" >&2; exit 1; }
}

# Fields of programs.list: directory, "title", what it shows, input.
program_field() {
    local name=$1 field=$2
    awk -F' *[|] *' -v name="$name" -v field="$field" '
        /^[a-z]/ { n = split($1, parts, "/"); if (parts[n] == name) { print $field; exit } }' \
        "$top/programs.list"
}
