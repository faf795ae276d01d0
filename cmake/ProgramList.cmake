# read_program_list(PATH): the one CMake reader of programs.list, whose
# header describes its columns. Sets in the caller's scope: programs, the
# programs' directories in the list's order, and for each program NAME
#   program_NAME_directory, program_NAME_title,
#   program_NAME_width, program_NAME_height, program_NAME_x, program_NAME_y,
#   program_NAME_buffers (single or double), program_NAME_depth,
#   program_NAME_links (a CMake list), program_NAME_motion (still or
#   animated), program_NAME_shows and program_NAME_input.
# The last two may hold semicolons: quote them where they are used.
function(read_program_list path)
  file(STRINGS "${path}" lines REGEX "^[^#]")
  set(directories)
  foreach(line IN LISTS lines)
    set(rest "${line}|")
    set(columns)
    foreach(column directory title window buffers depth links motion shows input)
      if(NOT rest MATCHES "^ *([^|]*[^| ]) *\\|(.*)$")
        message(FATAL_ERROR "${path}: no ${column} column in: ${line}")
      endif()
      set(${column} "${CMAKE_MATCH_1}")
      set(rest "${CMAKE_MATCH_2}")
    endforeach()
    if(NOT rest STREQUAL "")
      message(FATAL_ERROR "${path}: more than nine columns in: ${line}")
    endif()
    _program_list_require(directory "^[a-z]+/([a-z]+)$")
    set(name "${CMAKE_MATCH_1}")
    _program_list_require(title "^\"([^\"]*)\"$")
    set(program_${name}_title "${CMAKE_MATCH_1}" PARENT_SCOPE)
    _program_list_require(window "^([0-9]+)x([0-9]+)[+]([0-9]+)[+]([0-9]+)$")
    set(program_${name}_width ${CMAKE_MATCH_1} PARENT_SCOPE)
    set(program_${name}_height ${CMAKE_MATCH_2} PARENT_SCOPE)
    set(program_${name}_x ${CMAKE_MATCH_3} PARENT_SCOPE)
    set(program_${name}_y ${CMAKE_MATCH_4} PARENT_SCOPE)
    _program_list_require(buffers "^(single|double)$")
    _program_list_require(depth "^[0-9]+$")
    _program_list_require(links "^(-|[a-z_]+(,[a-z_]+)*)$")
    if(links STREQUAL "-")
      set(links "")
    endif()
    string(REPLACE "," ";" links "${links}")
    _program_list_require(motion "^(still|animated)$")
    foreach(column directory buffers depth links motion shows input)
      set(program_${name}_${column} "${${column}}" PARENT_SCOPE)
    endforeach()
    list(APPEND directories ${directory})
  endforeach()
  set(programs ${directories} PARENT_SCOPE)
  if(NOT CMAKE_SCRIPT_MODE_FILE)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${path}")
  endif()
endfunction()

# Fails unless the column's value matches pattern; leaves CMAKE_MATCH_n set.
macro(_program_list_require column pattern)
  if(NOT "${${column}}" MATCHES "${pattern}")
    message(FATAL_ERROR "${path}: not a valid ${column} (${${column}}) in: ${line}")
  endif()
endmacro()
