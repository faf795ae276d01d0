# The per-program suites and the toolkit's once more, against the Windows
# build under Wine: each test starts the .exe of its program through
# tools/wine-run. tools/windows.sh builds that build and Wine's prefix.
set(wine_runner "HARNESS_RUNNER=${CMAKE_SOURCE_DIR}/tools/wine-run")
set(wine_suites toolkit_test)
foreach(program IN LISTS programs)
  get_filename_component(name ${program} NAME)
  list(APPEND wine_suites ${name}_test)
endforeach()
# Each start is a Wine session of its own: the program, a wineserver and
# the session's services starting up keep about three cores busy, and on an
# overloaded machine Wine ends a process that is slow to exit with SIGKILL.
# Wine is also about three times slower than native, hence the timeout.
foreach(suite IN LISTS wine_suites)
  gtest_discover_tests(${suite} DISCOVERY_MODE PRE_TEST TEST_PREFIX "wine."
                       PROPERTIES ENVIRONMENT "${wine_runner}" LABELS wine PROCESSORS 3
                                  TIMEOUT 240)
endforeach()
