# Sourced by ./run, ./check, tools/gallery, tools/fresh-machine,
# tools/format, tools/wayland.sh and bench/run: installs what is missing on
# Debian 12 or 13 (the groups of tools/packages.sh), configures and builds
# the project in build/ (or another build directory), and reads
# programs.list (tools/programs.sh). Each step says what it does in one
# line; the build shows its own progress when standard output is a
# terminal. It also holds what the tools share: the source tree's place,
# their temporary files and the files they rewrite.
#
# Each tool finds this file by its own path with symlinks followed
# (readlink -f "$0"), never through cd, whose output an exported CDPATH
# changes; from here on top is the source tree, by its physical path.
top=$(dirname "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")")
unset CDPATH

program_list=$top/programs.list
source "$top/tools/programs.sh"
source "$top/tools/packages.sh"

step() {
    echo "$*"
}

# PATH as the user reads it best: relative to the working directory where
# it lies under it.
shown_path() {
    local here
    here=$(pwd -P)
    case $1 in
        "$here"/*) echo "${1#"$here"/}" ;;
        *) echo "$1" ;;
    esac
}

# Files and directories this run made for itself (new_temporary,
# replace_file), and the functions a tool adds with at_exit: removed and
# run when the run ends, however it ends. A signal that ends it (Ctrl-C's
# SIGINT, SIGTERM, SIGHUP) ends it at once, even while it waits for a
# command in the background (the EXIT trap runs, a tool's own too), and
# its caller sees that signal.
temporaries=()
exit_actions=()
ending_signal=
at_exit() {
    exit_actions+=("$1")
}
end_run() {
    local action
    for action in "${exit_actions[@]}"; do
        "$action"
    done
    [ ${#temporaries[@]} -eq 0 ] || rm -rf -- "${temporaries[@]}"
    if [ -n "$ending_signal" ]; then
        trap - EXIT "$ending_signal"
        kill -"$ending_signal" "$BASHPID"
    fi
}
trap end_run EXIT
for signal_name in INT TERM HUP; do
    # shellcheck disable=SC2064 # each trap names its own signal
    trap "ending_signal=$signal_name; exit $((128 + $(kill -l "$signal_name")))" "$signal_name"
done

# Why no temporary file can be made and written in TMPDIR (/tmp if unset),
# printed; fails if one can. Compilers and the tools keep files there.
temporary_directory_fault() {
    local probe fault
    probe=$(mktemp 2>&1) || { echo "${probe##*: }"; return 0; }
    fault=$( { printf x >"$probe"; } 2>&1) || { rm -f "$probe"; echo "${fault##*: }"; return 0; }
    rm -f "$probe"
    return 1
}

# Says in one line that TMPDIR cannot be written, and why, if it cannot;
# fails if it can.
say_temporary_directory_fault() {
    local fault
    fault=$(temporary_directory_fault) || return 1
    echo "Temporary files cannot be written in ${TMPDIR:-/tmp}${TMPDIR:+ (TMPDIR)}: $fault" >&2
}

# new_temporary VARIABLE [-d]: a new temporary file (a directory with -d)
# in TMPDIR, its path put in VARIABLE, removed when the run ends; where
# TMPDIR cannot be written, says so and ends the run.
new_temporary() {
    local made
    say_temporary_directory_fault && exit 1
    made=$(mktemp "${@:2}") || exit 1
    temporaries+=("$made")
    printf -v "$1" '%s' "$made"
}

# replace_file FILE: standard input becomes FILE's content in one step (a
# partly written FILE is never seen), and FILE keeps its mode and owner; a
# new FILE gets the mode the umask gives and its directory's owner. Fails,
# leaving FILE alone, where it holds exactly that already.
replace_file() {
    local file directory staged
    file=$(readlink -f "$1")
    directory=$(dirname "$file")
    staged=$(mktemp "$directory/.${file##*/}.XXXXXX") || exit 1
    temporaries+=("$staged")
    cat >"$staged" || exit 1
    if cmp -s "$staged" "$file"; then
        rm -f "$staged"
        return 1
    fi
    if [ ! -e "$file" ]; then
        chmod "$(printf '%o' $((0666 & ~$(umask))))" "$staged" || exit 1
        if [ "$(id -u)" -eq 0 ]; then
            chown --reference="$directory" "$staged" || exit 1
        fi
    elif ! chmod --reference="$file" "$staged" || ! chown --reference="$file" "$staged" 2>/dev/null; then
        # Not ours to give away (another's file, writable to us): written
        # over in place, which keeps its mode and owner.
        cat "$staged" >"$file" || exit 1
        rm -f "$staged"
        return 0
    fi
    mv -f "$staged" "$file" || exit 1
}

# run_step COMMAND...: runs it; its output shows only if it fails, or
# always when standard output is a terminal and show_progress is set. The
# output is kept in memory, not in a file: a TMPDIR that cannot be written
# hides nothing, and where the step fails the fault with TMPDIR is said too.
run_step() {
    local output status=0
    if [ -n "${show_progress:-}" ] && [ -t 1 ]; then
        "$@" || status=$?
    else
        output=$("$@" 2>&1) || status=$?
        [ "$status" -eq 0 ] || [ -z "$output" ] || printf '%s\n' "$output" | tail -40 >&2
    fi
    [ "$status" -eq 0 ] || say_temporary_directory_fault || true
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

# lock_build [BUILD]: holds the lock of build/ (or of BUILD) until
# unlock_build or the end of the run, so that runs sharing the tree
# configure and build it one at a time. A run that finds it held says so,
# and waits. Programs started after unlock_build do not hold it.
build_lock=
lock_build() {
    [ -z "$build_lock" ] || return 0
    local build=${1:-$top/build}
    mkdir -p "$build" && exec {build_lock}>>"$build/.lock" || exit 1
    if ! flock -n "$build_lock"; then
        step "Waiting for another run to finish configuring or building $(shown_path "$build")/"
        flock "$build_lock" || exit 1
    fi
}
unlock_build() {
    [ -z "$build_lock" ] || exec {build_lock}>&-
    build_lock=
}

# configured_elsewhere BUILD: whether BUILD's CMake cache was made for
# another source or build directory than this tree's (a checkout moved or
# copied since), which CMake refuses to configure again; prints the source
# directory it names.
configured_elsewhere() {
    local cache=$1/CMakeCache.txt source binary
    [ -f "$cache" ] || return 1
    source=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$cache")
    binary=$(sed -n 's/^CMAKE_CACHEFILE_DIR:INTERNAL=//p' "$cache")
    [ -n "$source" ] && [ "$source" -ef "$top" ] && [ -n "$binary" ] && [ "$binary" -ef "$1" ] &&
        return 1
    echo "${source:-another directory}"
}

# is_configured [BUILD]: whether BUILD (build/) holds a build configured
# for this tree (a configuration that failed leaves no build files); once
# it does, building reconfigures it by itself when a CMakeLists.txt or the
# list changes.
is_configured() {
    local build=${1:-$top/build}
    [ -f "$build/CMakeCache.txt" ] && [ -f "$build/CMakeFiles/cmake.check_cache" ] &&
        { [ -f "$build/Makefile" ] || [ -f "$build/build.ninja" ]; } &&
        ! configured_elsewhere "$build" >/dev/null
}

# setting_is_on VARIABLE [BUILD]: whether BUILD (build/) is configured with
# it on.
setting_is_on() {
    local value
    value=$(sed -n "s/^$1:[A-Z]*=//p" "${2:-$top/build}/CMakeCache.txt" 2>/dev/null)
    case ${value^^} in
        ON | TRUE | YES | Y | 1) return 0 ;;
        *) return 1 ;;
    esac
}

# The build directory a function of the build is given: its first
# argument where that is an absolute path (no target or option starts with
# "/"), else build/; shown as the user reads it, relative to the tree.
build_directory() {
    case ${1:-} in
        /*) echo "$1" ;;
        *) echo "$top/build" ;;
    esac
}
shown_build() {
    echo "${1#"$top"/}/"
}

# configure_build [BUILD] [ARGUMENT...]: configures BUILD (build/ when not
# given) with these CMake arguments (-DVARIABLE=VALUE, --preset NAME),
# RelWithDebInfo unless they name a build type or a preset, with warnings
# as errors under CI; a BUILD made for another place is configured afresh.
# Ends the run where configuring fails.
configure_build() {
    local build fresh=() elsewhere type=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
    build=$(build_directory "${1:-}")
    [ "$build" != "${1:-}" ] || shift
    lock_build "$build"
    case " $* " in *" --preset "* | *" -DCMAKE_BUILD_TYPE="*) type=() ;; esac
    if elsewhere=$(configured_elsewhere "$build"); then
        step "Configuring $(shown_build "$build") afresh${*:+ ($*)}: it was configured for $elsewhere"
        fresh=(--fresh)
    else
        step "Configuring $(shown_build "$build") ${*:+($*)}"
    fi
    run_step cmake "${fresh[@]}" -S "$top" -B "$build" "${type[@]}" \
        ${CI:+-DCMAKE_COMPILE_WARNING_AS_ERROR=ON} "$@" ||
        { echo "Configuring $(shown_build "$build") failed; see above" >&2; exit 1; }
}

# configure_for_tools: build/ configured for this tree with the snapshot
# tool and the gallery's frame tools: with BUILD_TOOLS, unless the tests
# (which build them too) are on.
configure_for_tools() {
    if ! is_configured; then
        configure_build -DBUILD_TESTING=OFF -DBUILD_TOOLS=ON
    elif ! setting_is_on BUILD_TESTING && ! setting_is_on BUILD_TOOLS; then
        configure_build -DBUILD_TOOLS=ON
    fi
}

# Jobs a build runs at once: CMAKE_BUILD_PARALLEL_LEVEL, or one per core.
build_jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

# build_targets [BUILD] [TARGET...]: builds them in BUILD (build/ when not
# given), all of them when none is named. Ends the run where the build
# fails.
build_targets() {
    local build targets=() where=
    build=$(build_directory "${1:-}")
    [ "$build" != "${1:-}" ] || shift
    [ $# -gt 0 ] && targets=(--target "$@")
    [ "$build" = "$top/build" ] || where=" in $(shown_build "$build")"
    lock_build "$build"
    step "Building ${*:-everything}$where"
    show_progress=1 run_step cmake --build "$build" -j"$build_jobs" "${targets[@]}" ||
        { echo "Building $(shown_build "$build") failed; see above" >&2; exit 1; }
}
