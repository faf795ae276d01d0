# cmake -DSOURCE_DIR=... -DOUTPUT_DIR=... -DPROGRAM_LIST=... -DVERSION=... -P generate.cmake
#
# Writes, from the list (PROGRAM_LIST, the build's checked copy of
# programs.list), the manual page of gl-feature-demos and a desktop entry
# template for each program (its paths are filled in when it is
# installed), and the compressed changelog, into OUTPUT_DIR.
cmake_minimum_required(VERSION 3.22)
include(${SOURCE_DIR}/cmake/ProgramList.cmake)
read_program_list(${PROGRAM_LIST})
set(here ${CMAKE_CURRENT_LIST_DIR})

# The release's version and date, from the changelog's latest entry.
file(STRINGS ${here}/changelog headings REGEX "^gl-feature-demos \\(")
list(GET headings 0 latest)
if(NOT latest MATCHES "\\(${VERSION}\\)")
  message(FATAL_ERROR "packaging/changelog's latest entry is not version ${VERSION}: ${latest}")
endif()
file(STRINGS ${here}/changelog signatures REGEX "^ -- ")
list(GET signatures 0 signature)
string(REGEX REPLACE ".*  [A-Za-z]+, ([0-9]+) ([A-Za-z]+) ([0-9]+) .*" "\\1 \\2 \\3" date
       "${signature}")

# Text as roff shows it literally: backslashes escaped, and no line taken
# for a request.
function(roff_text text out)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REGEX REPLACE "^([.'])" "\\\\&\\1" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(entries "")
file(MAKE_DIRECTORY ${OUTPUT_DIR}/applications)
file(READ ${here}/desktop.in desktop_template)
foreach(directory IN LISTS programs)
  get_filename_component(name ${directory} NAME)
  roff_text("${program_${name}_shows}." shows)
  roff_text("Input: ${program_${name}_input}." input)
  string(APPEND entries ".TP\n.B ${name}\n${shows}\n.br\n${input}\n")

  string(REPLACE "@name@" "${name}" desktop "${desktop_template}")
  string(REPLACE "\\" "\\\\" comment "${program_${name}_shows}")
  string(REPLACE "@shows@" "${comment}" desktop "${desktop}")
  file(WRITE ${OUTPUT_DIR}/applications/gl-feature-demos-${name}.desktop.in "${desktop}")
endforeach()
string(STRIP "${entries}" program_entries)

set(version ${VERSION})
configure_file(${here}/gl-feature-demos.6.in ${OUTPUT_DIR}/gl-feature-demos.6 @ONLY)
foreach(file ${OUTPUT_DIR}/gl-feature-demos.6 ${here}/changelog)
  get_filename_component(name ${file} NAME)
  execute_process(COMMAND gzip -9 --no-name --stdout ${file} OUTPUT_FILE ${OUTPUT_DIR}/${name}.gz
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${file}")
  endif()
endforeach()
