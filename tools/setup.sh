# Sourced by ./run, ./check, tools/gallery and bench/run (with top set to
# the source tree): installs what is missing on Debian 12 (the groups of
# tools/packages.sh), configures and builds the project in build/, and
# reads programs.list (tools/programs.sh). Each step says what it does in
# one line; the build shows its own progress when standard output is a
# terminal.

program_list=$top/programs.list
source "$top/tools/programs.sh"
source "$top/tools/packages.sh"

step() {
    echo "$*"
}

# run_step COMMAND...: runs it; its output shows only if it fails, or
# always when standard output is a terminal and show_progress is set.
run_step() {
    if [ -n "${show_progress:-}" ] && [ -t 1 ]; then
        "$@" && return 0
        return 1
    fi
    local log status=0
    log=$(mktemp)
    "$@" >"$log" 2>&1 || status=$?
    [ "$status" -ne 0 ] && tail -40 "$log" >&2
    rm -f "$log"
    return "$status"
}

# install_missing PACKAGE...: the ones not installed yet, each once.
install_missing() {
    local missing=() package
    for package in "$@"; do
        case " ${missing[*]} " in *" $package "*) continue ;; esac
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing packages: ${missing[*]}. Install them as root: apt-get install ${missing[*]}" >&2
        exit 1
    fi
    step "Installing ${missing[*]}"
    run_step sh -c 'apt-get update && DEBIAN_FRONTEND=noninteractive \
        apt-get install -y --no-install-recommends "$@"' sh "${missing[@]}" ||
        { echo "Could not install ${missing[*]}" >&2; exit 1; }
}

# Whether build/ holds a configured build; once it does, building
# reconfigures it by itself when a CMakeLists.txt or the list changes.
is_configured() {
    [ -f "$top/build/CMakeCache.txt" ] && [ -f "$top/build/CMakeFiles/cmake.check_cache" ]
}

# setting_is_on VARIABLE: whether build/ is configured with it on.
setting_is_on() {
    local value
    value=$(sed -n "s/^$1:[A-Z]*=//p" "$top/build/CMakeCache.txt" 2>/dev/null)
    case ${value^^} in
        ON | TRUE | YES | Y | 1) return 0 ;;
        *) return 1 ;;
    esac
}

# configure_build [-DVARIABLE=VALUE...]: configures build/ with these.
configure_build() {
    step "Configuring build/ ${*:+($*)}"
    run_step cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        ${CI:+-DCMAKE_COMPILE_WARNING_AS_ERROR=ON} "$@" ||
        { echo "Configuring failed; see above" >&2; exit 1; }
}

# Jobs a build runs at once: CMAKE_BUILD_PARALLEL_LEVEL, or one per core.
build_jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

# build_targets [TARGET...]: all of them when none is named.
build_targets() {
    local targets=()
    [ $# -gt 0 ] && targets=(--target "$@")
    step "Building ${*:-everything}"
    show_progress=1 run_step cmake --build "$top/build" -j"$build_jobs" "${targets[@]}" ||
        { echo "The build failed; see above" >&2; exit 1; }
}
