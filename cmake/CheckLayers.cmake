# Fails when a source file includes one of a higher layer.
#
# cmake -DLAYER_MAP=<file> -DLAYER_NAMES=<a,b,...> -DINCLUDE_DIRS=<dir,...> -DSTAMP=<file> -P CheckLayers.cmake
#
# LAYER_MAP holds one line per source file of a layer: "<layer index> <absolute path>",
# the lowest layer having index 0. An include is resolved as the compiler does
# with quotes: next to the including file first, then in INCLUDE_DIRS. A file that
# is no layer's source (system headers, generated files) is not checked.
cmake_minimum_required(VERSION 3.25)

# Lists come separated by commas (a semicolon would split the command line).
string(REPLACE "," ";" LAYER_NAMES "${LAYER_NAMES}")
string(REPLACE "," ";" INCLUDE_DIRS "${INCLUDE_DIRS}")

file(STRINGS "${LAYER_MAP}" entries)
set(files)
foreach(entry IN LISTS entries)
  string(REGEX MATCH "^([0-9]+) (.+)$" matched "${entry}")
  if(NOT matched)
    continue()
  endif()
  set("layer_of_${CMAKE_MATCH_2}" ${CMAKE_MATCH_1})
  list(APPEND files "${CMAKE_MATCH_2}")
endforeach()

set(failures 0)
foreach(file IN LISTS files)
  set(layer "${layer_of_${file}}")
  if(NOT EXISTS "${file}")
    continue()
  endif()
  file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
  get_filename_component(folder "${file}" DIRECTORY)
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" included "${line}")
    set(target "")
    foreach(base IN ITEMS "${folder}" ${INCLUDE_DIRS})
      cmake_path(APPEND base "${included}" OUTPUT_VARIABLE candidate)
      cmake_path(NORMAL_PATH candidate)
      if(EXISTS "${candidate}")
        set(target "${candidate}")
        break()
      endif()
    endforeach()
    if(target STREQUAL "" OR NOT DEFINED "layer_of_${target}")
      continue()
    endif()
    set(target_layer "${layer_of_${target}}")
    if(target_layer GREATER layer)
      list(GET LAYER_NAMES ${layer} name)
      list(GET LAYER_NAMES ${target_layer} target_name)
      message("${file}: #include \"${included}\": layer ${name} may not include layer ${target_name}")
      math(EXPR failures "${failures} + 1")
    endif()
  endforeach()
endforeach()

if(failures GREATER 0)
  string(REPLACE ";" " < " order "${LAYER_NAMES}")
  message(FATAL_ERROR "${failures} upward include(s); a layer includes only itself and the layers below it: ${order}")
endif()
file(TOUCH "${STAMP}")
