# The one shell reader of programs.list, whose header describes its
# columns. Sourced, in POSIX sh, by tools/setup.sh (so by ./run, ./check
# and tools/gallery) and by the installed gl-feature-demos command, which
# set program_list to the list's path first.

# One line per program, its columns separated by tabs, without the blanks
# around them or the title's quotes: name (the last part of the
# directory), directory, title, window, buffers, depth, links, motion,
# shows, input. It only splits the lines: the list's one validator is the
# build's (harness/programs.cpp), which fails on a malformed line naming
# it.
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
# for program_entries); fails if there is no program NAME.
program_field() {
    program_entries | awk -F'\t' -v name="$1" -v column="$2" '
        BEGIN {
            count = split("name directory title window buffers depth links motion shows input",
                          columns, " ")
            for (i = 1; i <= count; i++) { if (columns[i] == column) { wanted = i } }
        }
        $1 == name && wanted { print $wanted; found = 1; exit }
        END { exit !found }'
}

# "  NAME  what it shows (its input)" for each program, names aligned.
list_programs() {
    program_entries | awk -F'\t' '
        { names[NR] = $1; texts[NR] = $9 " (" $10 ")"; if (length($1) > width) width = length($1) }
        END { for (i = 1; i <= NR; i++) printf "  %-" width "s  %s\n", names[i], texts[i] }'
}

# take_program_argument COMMAND ARGUMENT...: the command line of ./run and
# of gl-feature-demos, which name one program. Returns if the one argument
# is a listed program's name; otherwise exits: with no argument listing the
# programs, with -h or --help calling the caller's usage function, and with
# status 2 and a message on anything else.
take_program_argument() {
    caller=$1
    shift
    case $# in
        0)
            echo "Usage: $caller PROGRAM, one of:"
            list_programs
            exit 0
            ;;
        1) ;;
        *)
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
            echo "$caller: unknown option $1" >&2
            usage >&2
            exit 2
            ;;
    esac
    program_field "$1" name >/dev/null && return 0
    echo "$caller: no program named '$1'. The programs are:" >&2
    list_programs >&2
    exit 2
}
