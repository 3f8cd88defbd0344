# The libraries form one chain of layers; each links only the layer below it
# and includes only headers of its own folder and of the folders below.
#
#   base -> geometry -> flow -> bl -> design -> optim -> run -> (app, cli, python)
#
# korvane_layer() makes a layer's library; korvane_check_layer_links() fails
# the configuration when a layer links a layer above itself, and the target
# layer_check (part of every build) fails the build when a file includes a
# header from a layer above its own.

set(KORVANE_LAYERS base geometry flow bl design optim run)

function(korvane_layer_index folder out)
  list(FIND KORVANE_LAYERS "${folder}" index)
  set(${out} ${index} PARENT_SCOPE)
endfunction()

# korvane_layer(TARGET SOURCES... BELOW DEPENDENCY...)
function(korvane_layer target)
  cmake_parse_arguments(PARSE_ARGV 1 LAYER "" "" "BELOW")
  add_library(${target} STATIC ${LAYER_UNPARSED_ARGUMENTS})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${LAYER_BELOW})
  # The Python module is a shared library that takes the layers in whole.
  if(KORVANE_BUILD_PYTHON)
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  endif()
endfunction()

function(korvane_check_layer_links)
  foreach(folder ${KORVANE_LAYERS})
    korvane_layer_index(${folder} own)
    get_target_property(links korvane_${folder} LINK_LIBRARIES)
    get_target_property(interface korvane_${folder} INTERFACE_LINK_LIBRARIES)
    foreach(link ${links} ${interface})
      if(link MATCHES "^korvane_(.+)$")
        korvane_layer_index(${CMAKE_MATCH_1} other)
        if(other EQUAL -1 OR NOT other LESS own)
          message(FATAL_ERROR "korvane_${folder} links ${link}, which is not a layer below it")
        endif()
      endif()
    endforeach()
  endforeach()
endfunction()

add_custom_target(layer_check ALL
  COMMAND ${CMAKE_COMMAND} -DKORVANE_SOURCE_DIR=${PROJECT_SOURCE_DIR}
          "-DKORVANE_LAYERS=${KORVANE_LAYERS}" -P ${PROJECT_SOURCE_DIR}/cmake/check_layer_includes.cmake
  COMMENT "Checking that no layer includes from a layer above it"
  VERBATIM)
