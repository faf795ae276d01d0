# The per-program suites and the toolkit's once more, against the Windows
# build under Wine: each test starts the .exe of its program through
# tools/wine-run. tools/windows.sh makes that build and Wine's prefix.
# Each start is a Wine session of its own: the program, a wineserver and
# the session's services starting up keep about three cores busy, and on an
# overloaded machine Wine ends a process that is slow to exit with SIGKILL;
# so CTest counts a Wine test as three. (Wine is also about three times
# slower than native; the timeout only ends a hang.)
set(wine_runner HARNESS_RUNNER=${PROJECT_SOURCE_DIR}/tools/wine-run)
foreach(suite IN LISTS program_names)
  register_suite(${suite}_test PREFIX "wine." LABEL wine PROCESSORS 3 ENVIRONMENT ${wine_runner})
endforeach()
register_suite(toolkit_test PREFIX "wine." LABEL wine PROCESSORS 3 ENVIRONMENT ${wine_runner})
