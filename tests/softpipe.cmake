# The per-program suites and the hardening suite once more, on Mesa's
# softpipe in place of its default llvmpipe: a second rasteriser, which
# shows that the pictures do not hang on one's quirks, and a driver that
# reads a single-buffered window back from the X server to draw into it,
# which the toolkit avoids (toolkit/platform.h). `ctest -L softpipe` runs
# only these. Xvfb has no GL hardware, so naming the driver is enough.
foreach(suite IN LISTS program_names ITEMS hardening)
  register_suite(${suite}_test PREFIX "softpipe." LABEL softpipe ENVIRONMENT GALLIUM_DRIVER=softpipe)
endforeach()
