# velmora_core_library(NAME dir DEPS ...): one static library per source folder, sources globbed so that
# adding a file needs no edit here.
function(velmora_core_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${sources})
  target_link_libraries(${name} PUBLIC velmora_options ${ARG_DEPS})
endfunction()
