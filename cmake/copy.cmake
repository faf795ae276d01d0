# cmake -DFROM=DIR -DTO=DIR -DLIST=FILE -P copy.cmake
#
# Copies the files and directories LIST names (a CMake list, relative to
# FROM) to the same places under TO, keeping their permissions; a file
# copied before and unchanged since is left alone.
file(READ ${LIST} paths)
foreach(path IN LISTS paths)
  get_filename_component(into ${TO}/${path} DIRECTORY)
  file(COPY ${FROM}/${path} DESTINATION ${into})
endforeach()
