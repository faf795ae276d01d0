# awk -v log_file=NAME -f tools/test_failures.awk LOG: each test that
# failed in CTest's LOG (ctest -O), by its result line, with the first
# lines of what it said after it started (GoogleTest's failure messages,
# or a program's stderr); past twelve failures, how many more, and
# log_file, where they are. ./check shows this at its end.
/ Test +#[0-9]+: / {
    failing = /\*\*\*/ && !/\*\*\*Skipped/
    if (failing && ++shown > 12) { failing = 0; hidden++ }
    if (failing) { sub(/^ */, ""); print "  " $0; said = 0; running = 0 }
    next
}
/^ *Start +[0-9]+: / || /^[0-9]+% tests passed/ { failing = 0; next }
!failing || /^ *$/ { next }
/^\[ RUN      \]/ { running = 1; next }
/^\[  FAILED  \]/ { failing = 0; next }
running && said++ < 25 { print "      " $0 }
END { if (hidden) print "  and " hidden " more: see " log_file }
