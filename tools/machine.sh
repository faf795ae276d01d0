# Sourced by tools/fresh-machine, after tools/setup.sh: making, entering
# and ending its brand-new Debian machines. A machine is a new copy of its
# release's base tree (made once with mmdebstrap, kept as
# build/fresh-machine/debian-RELEASE/base.tar) with this tree's HEAD cloned
# into /project; what runs there runs in a mount and process namespace of
# its own, so its mounts and processes end with it, however it ends. One
# run at a time uses a release's machines: another waits, saying so.

# A case that hangs is ended after this many seconds, which the slowest
# (./check, everything installed from nothing) stays well within.
case_deadline=3600

# The variables of this run that reach what runs on a machine, where set:
# those ./check documents that hold on any machine (TMPDIR names a
# directory of this one), and CI.
passed_variables=(CTEST_PARALLEL_LEVEL CMAKE_BUILD_PARALLEL_LEVEL CI)

# Why no machine can be entered here, printed: each is entered in a mount
# namespace of its own, which a container without CAP_SYS_ADMIN cannot
# make, nor a chroot of a plain directory; fails where one can be made.
mount_namespace_fault() {
    local fault
    fault=$(unshare --mount --propagation private --pid --fork --kill-child true 2>&1) && return 1
    echo "${fault:-unshare failed}" | head -1
}

# end_processes_in ROOT: kills every process whose root directory is the
# machine at ROOT, and waits until they are gone. The first of them is the
# first process of the case's process namespace: with it go all the others,
# the namespace's mounts with the last. A process's root is the same
# directory as ROOT, by whatever path either was reached.
end_processes_in() {
    local root=$1 proc pids
    for _ in $(seq 100); do
        pids=()
        for proc in /proc/[0-9]*; do
            [ "$proc/root" -ef "$root" ] && pids+=("${proc#/proc/}")
        done
        [ ${#pids[@]} -eq 0 ] && return 0
        kill -KILL "${pids[@]}" 2>/dev/null || true
        sleep 0.1
    done
    echo "Processes of the machine at $root did not end" >&2
    return 1
}

# The machines of this run and what runs for them (each case's chain into
# its machine, Xvfb, a wait for a release's lock); each ended and removed
# once its case has ended, and whatever is left at the end, however it
# ends.
machines=()
started=()
remove_machines() {
    local machine pid
    for machine in "${machines[@]}"; do
        end_processes_in "$machine" && rm -rf --one-file-system "$machine"
    done
    machines=()
    for pid in "${started[@]}"; do
        end_started "$pid"
    done
    started=()
}
at_exit remove_machines

# still_running PID: whether PID, started in the background by this run,
# still runs. Asked of bash's jobs, not of the kernel: once bash has reaped
# it, its id may be another process's.
still_running() {
    jobs -rp | grep -qx "$1"
}

# end_started PID: ends a process this run started (a case's chain, whose
# machine's processes are gone already, or Xvfb): SIGTERM, then SIGKILL if
# it is still there 5 seconds on.
end_started() {
    still_running "$1" || return 0
    kill "$1" 2>/dev/null || true
    for _ in $(seq 50); do
        still_running "$1" || return 0
        sleep 0.1
    done
    kill -KILL "$1" 2>/dev/null || true
}

# The codename mmdebstrap knows each release by.
codename() {
    case $1 in
    12) echo bookworm ;;
    13) echo trixie ;;
    esac
}

# tar_fault ARCHIVE: why ARCHIVE does not unpack whole, printed; fails if
# it does. Cut short inside a file, tar says so; cut short between two
# files, it unpacks what is there and says nothing, but the two blocks of
# zeros that end every archive are missing.
tar_fault() {
    local listing status=0 said
    listing=$(LC_ALL=C tar --block-number -tf "$1" 2>&1) || status=$?
    said=$(grep -m1 '^tar: ' <<<"$listing") || true
    if [ "$status" -ne 0 ] || [ -n "$said" ]; then
        echo "${said:-tar failed}"
    elif [[ $(tail -1 <<<"$listing") != *': ** Block of NULs **' ]]; then
        echo "it ends without the blocks that end an archive: cut short"
    else
        return 1
    fi
}

# lock_release: holds the lock of the release's work directory until the
# run ends or uses another release: its base, machines, logs and apt's
# downloads are one run's at a time. A run that finds it held says so,
# and waits (in the background, so that a signal ends the wait at once).
release_lock=
lock_release() {
    [ -z "$release_lock" ] || exec {release_lock}>&-
    exec {release_lock}>>"$work/.lock" || exit 1
    flock -n "$release_lock" && return 0
    step "Waiting for another tools/fresh-machine to finish with ${work#"$top"/}/"
    flock "$release_lock" &
    started+=("$!")
    wait "$!" || exit 1
}

# use_release RELEASE: the work directory of that release's machines, its
# base tree (made if missing, or made again if it does not unpack whole)
# and apt's downloads, locked for this run.
use_release() {
    local fault
    release=$1
    work=$top/build/fresh-machine/debian-$release
    base=$work/base.tar
    archives=$work/archives  # apt's downloaded packages, shared by the cases
    mkdir -p "$work" "$archives/partial"
    lock_release
    if [ -s "$base" ]; then
        fault=$(tar_fault "$base") || return 0
        step "${base#"$top"/} does not unpack whole ($fault): making it again"
        rm -f "$base"
    fi
    step "Making a minimal Debian $release with mmdebstrap into ${base#"$top"/}"
    # mmdebstrap takes the tree's format from the file name's ending.
    run_step mmdebstrap --variant=apt --include=git,ca-certificates "$(codename "$release")" \
        "$work/base.new.tar" || { echo "mmdebstrap failed" >&2; exit 1; }
    if fault=$(tar_fault "$work/base.new.tar"); then
        echo "mmdebstrap made ${work#"$top"/}/base.new.tar," \
            "which does not unpack whole: $fault" >&2
        exit 1
    fi
    mv "$work/base.new.tar" "$base"
}

# new_machine NAME: a new copy of the base tree with this tree's HEAD
# cloned into /project, as a newcomer's clone; sets root to its path.
new_machine() {
    root=$work/$1
    rm -rf --one-file-system "$root"
    mkdir -p "$root"
    machines+=("$root")
    tar -xf "$base" -C "$root" &&
        cp /etc/resolv.conf "$root/etc/resolv.conf" &&
        touch "$root/etc/fresh-machine" &&
        git clone --quiet --no-hardlinks "$top" "$root/project" &&
        git -C "$root/project" checkout --quiet --detach "$(git -C "$top" rev-parse HEAD)"
}

# in_machine ROOT USER [VARIABLE=VALUE...] -- COMMAND: runs COMMAND with sh
# in /project on the machine as USER (root or nobody), with only these
# variables besides PATH, HOME, TERM and the passed_variables set here.
# /dev, /proc, /sys, apt's shared downloads and, when DISPLAY is given, the
# X server's sockets are mounted in a namespace of its own; when the
# command ends, or this one is killed, every process started in there is
# ended and the mounts are gone. It becomes that command (call it in a
# subshell: start_in_machine), so that ending it ends the case.
in_machine() {
    local root=$1 user=$2 name
    shift 2
    # The release's lock stays this run's: a process left behind would
    # keep it held.
    [ -z "$release_lock" ] || exec {release_lock}>&-
    local variables=(PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin TERM=dumb)
    for name in "${passed_variables[@]}"; do
        [ -z "${!name+set}" ] || variables+=("$name=${!name}")
    done
    while [ "$1" != -- ]; do
        variables+=("$1")
        shift
    done
    shift
    local userspec=0:0 home=/root
    [ "$user" = nobody ] && userspec=65534:65534 home=/nonexistent
    local x11_sockets=
    case " ${variables[*]} " in *" DISPLAY="*) x11_sockets=/tmp/.X11-unix ;; esac
    # Each link of the chain ends with the one before, should this tool be
    # killed outright.
    exec setpriv --pdeathsig KILL timeout --kill-after=10 "$case_deadline" \
        setpriv --pdeathsig KILL unshare --mount --propagation private --pid --fork --kill-child \
        sh -euc '
            root=$1 archives=$2 x11_sockets=$3 userspec=$4
            shift 4
            mount --rbind /dev "$root/dev"
            mount -t proc proc "$root/proc"
            mount --rbind -o ro /sys "$root/sys"
            mount --bind "$archives" "$root/var/cache/apt/archives"
            if [ -n "$x11_sockets" ]; then
                mkdir -p "$root$x11_sockets"
                mount --bind "$x11_sockets" "$root$x11_sockets"
            fi
            exec chroot --userspec="$userspec" "$root" "$@"
        ' sh "$root" "$archives" "$x11_sockets" "$userspec" \
        env -i HOME="$home" "${variables[@]}" sh -c 'cd /project && exec "$@"' sh "$@"
}

# start_in_machine ARGUMENT...: in_machine in the background, its process
# id in started (and in machine_pid), ended when the case is. timeout puts
# the case in a process group of its own, which a terminal's Ctrl-C never
# reaches, and bash runs no trap until a command it waits for in the
# foreground ends; run_in_machine waits with the wait builtin, which gives
# way to a signal at once.
start_in_machine() {
    (in_machine "$@") &
    machine_pid=$!
    started+=("$machine_pid")
}

# run_in_machine ARGUMENT...: in_machine, waited for; its status.
run_in_machine() {
    start_in_machine "$@"
    wait "$machine_pid"
}
