# cmake -DFROM=DIR -DTO=DIR -DLIST=FILE -P copy.cmake
#
# Copies the files and directories LIST names (a CMake list, relative to
# FROM) to the same places under TO, keeping their permissions. A copy
# whose content is the file's already is left alone; the contents are
# compared, not the times, which can be equal after two edits in a second.
file(READ ${LIST} paths)
foreach(path IN LISTS paths)
  if(IS_DIRECTORY ${FROM}/${path})
    file(GLOB_RECURSE files RELATIVE ${FROM} ${FROM}/${path}/*)
  else()
    set(files ${path})
  endif()
  foreach(file IN LISTS files)
    get_filename_component(into ${TO}/${file} DIRECTORY)
    file(MAKE_DIRECTORY ${into})
    file(COPY_FILE ${FROM}/${file} ${TO}/${file} ONLY_IF_DIFFERENT)
  endforeach()
endforeach()
