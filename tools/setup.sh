# Sourced by ./run, ./check, tools/gallery and bench/run (with top set to
# the source tree): installs what is missing on Debian 12 or 13 (the
# groups of tools/packages.sh), configures and builds the project in
# build/, and reads programs.list (tools/programs.sh). Each step says what it does in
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

# install_missing PACKAGE...: the ones not installed yet, each once. An
# entry "A|B" is a package that Debian releases name differently: it
# counts as installed when either is, and the first that apt offers is
# installed.
install_missing() {
    local missing=() entry names
    for entry in "$@"; do
        case " ${missing[*]} " in *" $entry "*) continue ;; esac
        is_installed "$entry" || missing+=("$entry")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local wanted=${missing[*]//|/ or }
    if [ "$(id -u)" -ne 0 ]; then
        names=$(offered_names "${missing[@]}")
        echo "Missing packages: $names. Install them as root: apt-get install $names" >&2
        exit 1
    fi
    step "Installing $wanted"
    run_step apt-get update || { echo "Could not update apt's package lists" >&2; exit 1; }
    names=$(offered_names "${missing[@]}")
    # shellcheck disable=SC2086 # one word per package
    run_step env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $names ||
        { echo "Could not install $names" >&2; exit 1; }
}

# is_installed ENTRY: whether its package, or one of its alternatives, is.
is_installed() {
    local name
    for name in ${1//|/ }; do
        dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q 'install ok installed' && return 0
    done
    return 1
}

# offered_names ENTRY...: the package of each entry: the first of its
# alternatives that apt offers, or its first where apt offers none.
offered_names() {
    local entry name chosen names=()
    for entry in "$@"; do
        chosen=${entry%%|*}
        for name in ${entry//|/ }; do
            if apt-cache show --no-all-versions "$name" >/dev/null 2>&1; then
                chosen=$name
                break
            fi
        done
        names+=("$chosen")
    done
    echo "${names[*]}"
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
