# The suites that drive programs in windows run a second time on Wayland:
# the same binaries, with GLFW's Wayland build, on a private sway (see
# harness/wayland_display.cpp). `ctest -L wayland` runs only these.
set(wayland_suites toolkit_test hardening_test)
foreach(program IN LISTS programs)
  get_filename_component(name ${program} NAME)
  list(APPEND wayland_suites ${name}_test)
endforeach()
foreach(suite IN LISTS wayland_suites)
  gtest_discover_tests(${suite} DISCOVERY_MODE PRE_TEST TEST_PREFIX "wayland."
                       PROPERTIES ENVIRONMENT "HARNESS_DISPLAY=wayland" LABELS wayland TIMEOUT 120)
endforeach()
