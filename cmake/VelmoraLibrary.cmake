# velmora_core_library(NAME dir DEPS ...): one static library per source folder, sources globbed so that
# adding a file needs no edit here. A folder that holds only headers so far becomes an interface library.
function(velmora_core_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC velmora_options ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE velmora_options ${ARG_DEPS})
  endif()
endfunction()
