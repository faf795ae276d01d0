# The suites that drive programs in windows run a second time on Wayland:
# the same binaries, with GLFW's Wayland build, on a private sway (see
# harness/wayland_display.cpp). `ctest -L wayland` runs only these.
foreach(suite IN LISTS program_names)
  register_suite(${suite}_test PREFIX "wayland." LABEL wayland ENVIRONMENT HARNESS_DISPLAY=wayland)
endforeach()
foreach(suite toolkit_test hardening_test)
  register_suite(${suite} PREFIX "wayland." LABEL wayland ENVIRONMENT HARNESS_DISPLAY=wayland)
endforeach()

# Natively on Wayland on an output of scale 2 (the scaled-screen suite,
# built in CMakeLists.txt): sizes, the default reshape and mouse positions
# there. It starts its own sway, so it runs with the other Wayland suites
# (`ctest -L wayland`).
register_suite(scaled_test PREFIX "wayland." LABEL wayland ENVIRONMENT HARNESS_DISPLAY=wayland)
