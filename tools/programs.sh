# The one shell reader of programs.list, whose header describes its
# columns. Sourced, in POSIX sh, by tools/setup.sh (so by ./run, ./check
# and tools/gallery) and by the installed gl-feature-demos command, which
# set program_list to the list's path first.

# One line per program, its columns separated by tabs, without the blanks
# around them or the title's quotes: name (the last part of the
# directory), directory, title, window, buffers, depth, links, motion,
# shows, input. It only splits the lines: the list's one validator is the
# build's (program_list/programs.cpp), which fails on a malformed line
# naming it.
program_entries() {
    awk -F'|' '
        /^#/ || /^[ \r]*$/ { next }
        {
            sub(/\r$/, "")
            for (i = 1; i <= NF; i++) { gsub(/^ +| +$/, "", $i) }
            name = $1
            sub(/.*\//, "", name)
            title = $2
            if (title ~ /^".*"$/) { title = substr(title, 2, length(title) - 2) }
            printf "%s\t%s\t%s", name, $1, title
            for (i = 3; i <= NF; i++) { printf "\t%s", $i }
            printf "\n"
        }' "$program_list"
}

# program_field NAME COLUMN: that column of program NAME (columns named as
# for program_entries); fails, printing nothing, if there is no program
# NAME. NAME is compared byte for byte as given: it reaches awk through the
# environment, since -v would decode backslash escapes in it. The answer is
# what awk prints, never its exit status: mawk exits 2 whenever it cannot
# close a closed stderr.
program_field() {
    field_value=$(program_entries | wanted_name=$1 wanted_column=$2 awk -F'\t' '
        BEGIN {
            count = split("name directory title window buffers depth links motion shows input",
                          columns, " ")
            for (i = 1; i <= count; i++) {
                if (columns[i] == ENVIRON["wanted_column"]) { wanted = i }
            }
        }
        $1 == ENVIRON["wanted_name"] && wanted { print "=" $wanted; exit }') || true
    [ -n "$field_value" ] || return 1
    printf '%s\n' "${field_value#=}"
}

# "  NAME  what it shows (its input)" for each program, names aligned;
# fails with a message if the list names no program.
list_programs() {
    program_listing=$(program_entries | awk -F'\t' '
        { names[NR] = $1; texts[NR] = $9 " (" $10 ")"; if (length($1) > width) width = length($1) }
        END { for (i = 1; i <= NR; i++) printf "  %-" width "s  %s\n", names[i], texts[i] }') ||
        true
    if [ -z "$program_listing" ]; then
        printf '%s\n' "${caller:+$caller: }$program_list lists no programs" >&2
        return 1
    fi
    printf '%s\n' "$program_listing"
}

# Puts /dev/null on descriptors 0, 1 and 2 where they are closed: a file
# opened next would otherwise take the number, and awk (mawk) fails at exit
# when it cannot close a closed stderr. (bash, started with descriptor 2
# closed, leaves its script open there, read-only.)
open_closed_descriptors() {
    { true <&0; } 2>/dev/null || exec </dev/null
    { true >&1; } 2>/dev/null || exec >/dev/null
    if ! true >&2 || [ /dev/fd/2 -ef "$0" ]; then
        exec 2>/dev/null
    fi
}

# take_program_argument COMMAND ARGUMENT...: the command line of ./run and
# of gl-feature-demos, which name one program. Returns if the one argument
# is exactly a listed program's name; otherwise exits: with no argument
# listing the programs, with -h or --help calling the caller's usage
# function, with status 2 and a message on anything else, and with status
# 1 if the list cannot be read.
take_program_argument() {
    caller=$1
    shift
    open_closed_descriptors
    if [ ! -r "$program_list" ]; then
        printf '%s: cannot read the list of programs, %s\n' "$caller" "$program_list" >&2
        exit 1
    fi
    case $# in
        0)
            echo "Usage: $caller PROGRAM, one of:"
            list_programs || exit 1
            exit 0
            ;;
        1) ;;
        *)
            echo "$caller: one PROGRAM at most, not $# arguments" >&2
            usage >&2
            exit 2
            ;;
    esac
    case $1 in
        -h | --help)
            usage
            exit 0
            ;;
        -*)
            printf '%s: unknown option %s\n' "$caller" "$1" >&2
            usage >&2
            exit 2
            ;;
    esac
    program_field "$1" name >/dev/null && return 0
    printf "%s: no program named '%s'. The programs are:\n" "$caller" "$1" >&2
    list_programs >&2
    exit 2
}
