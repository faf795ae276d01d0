# read_program_list(PATH): the CMake reader of programs.list, whose header
# describes its columns. It only splits each line into them: the list's
# one validator is the C++ reader (program_list/programs.cpp), which the
# build runs (tools/check_program_list), so a malformed line fails the
# build with a message naming it. Sets in the caller's scope: programs, the programs'
# directories in the list's order, and for each program NAME (the last part
# of its directory) program_NAME_COLUMN for each column: directory, title
# (without its quotes), window, buffers, depth, links (a CMake list, empty
# for -), motion, shows and input. The last two may hold semicolons: quote
# them where they are used.
function(read_program_list path)
  file(STRINGS "${path}" lines REGEX "^[^#]")
  set(directories)
  foreach(line IN LISTS lines)
    if(line MATCHES "^ *$")
      continue()
    endif()
    set(rest "${line}")
    foreach(column directory title window buffers depth links motion shows input)
      if(rest MATCHES "^([^|]*)[|](.*)$")
        set(rest "${CMAKE_MATCH_2}")
        set(value "${CMAKE_MATCH_1}")
      else()
        set(value "${rest}")
        set(rest "")
      endif()
      string(STRIP "${value}" ${column})
    endforeach()
    get_filename_component(name "${directory}" NAME)
    if(title MATCHES "^\"(.*)\"$")
      set(title "${CMAKE_MATCH_1}")
    endif()
    if(links STREQUAL "-")
      set(links "")
    endif()
    string(REPLACE "," ";" links "${links}")
    foreach(column directory title window buffers depth links motion shows input)
      set(program_${name}_${column} "${${column}}" PARENT_SCOPE)
    endforeach()
    list(APPEND directories "${directory}")
  endforeach()
  set(programs ${directories} PARENT_SCOPE)
  if(NOT CMAKE_SCRIPT_MODE_FILE)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${path}")
  endif()
endfunction()
