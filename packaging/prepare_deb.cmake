# Run by cpack on the staged files before it makes the Debian package.

# Strip as Debian's own packaging does: cpack has stripped the programs of
# their symbols; the compiler's notes go as well.
find_program(strip NAMES strip REQUIRED)
file(GLOB_RECURSE files LIST_DIRECTORIES false ${CPACK_TEMPORARY_DIRECTORY}/*)
foreach(file IN LISTS files)
  file(READ ${file} magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")
    execute_process(COMMAND ${strip} --remove-section=.comment --remove-section=.note ${file}
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()

# GLFW comes in an X11 and a Wayland build of one ABI, and either will do.
# dpkg-shlibdeps, run in the staging directory, reads debian/shlibs.local
# there before the libraries' own dependency information; cpack removes
# debian/ again before packing.
file(WRITE ${CPACK_TEMPORARY_DIRECTORY}/debian/shlibs.local
     "libglfw 3 libglfw3 (>= 3.3) | libglfw3-wayland (>= 3.3)\n")
