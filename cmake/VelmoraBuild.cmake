# How the trees are built, apart from what is built: the compiler cache, the linker, precompiled headers
# and the test-only compile options. Every piece is optional and switched off on its own; none changes
# what a target contains or what a test checks.
include(CheckLinkerFlag)

# ccache where it is installed, unless the caller chose a launcher. The sloppiness lets it cache the
# translation units that use a precompiled header.
option(VELMORA_CCACHE "Compile through ccache when it is installed" ON)
if(VELMORA_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  find_program(VELMORA_CCACHE_PROGRAM ccache)
  if(VELMORA_CCACHE_PROGRAM)
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${VELMORA_CCACHE_PROGRAM})
  endif()
endif()

# lld links the Qt WebEngine test programs several times faster than ld.bfd.
option(VELMORA_LLD "Link with lld when the compiler accepts -fuse-ld=lld" ON)
if(VELMORA_LLD)
  check_linker_flag(CXX -fuse-ld=lld VELMORA_HAVE_LLD)
  if(VELMORA_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

# Precompiled headers for the targets that include Qt, Qt WebEngine or GoogleTest in every file.
option(VELMORA_PCH "Precompile the Qt and GoogleTest headers" ON)

# velmora_precompile(target [REUSE_FROM owner] HEADERS ...): the headers precompiled once for a
# target, or the precompiled header of another target with the same compile flags.
function(velmora_precompile target)
  cmake_parse_arguments(ARG "" "REUSE_FROM" "HEADERS" ${ARGN})
  if(NOT VELMORA_PCH)
    return()
  endif()
  if(ARG_REUSE_FROM)
    target_precompile_headers(${target} REUSE_FROM ${ARG_REUSE_FROM})
  else()
    target_precompile_headers(${target} PRIVATE ${ARG_HEADERS})
  endif()
endfunction()

# Test programs (tests/): their own code needs neither full debug information nor the optimiser; the
# libraries under test keep the build type's flags. A RelWithDebInfo tree builds them with -g1 (line
# tables: a failure's backtrace still names file and line) and -O0: GoogleTest's expanded test bodies
# are where GCC spends most of a test file's time, and -O0 compiles one in about 60% of -O2's. (-O1
# would sit between, but GCC 12 then reports false array-bounds and stringop-overflow warnings in
# std::string; -O0 runs none of the passes behind them, which also lets the tests share a precompiled
# GoogleTest header.) The code under test, the loops that cost, is still optimised.
if(CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
  set(velmora_test_default "-g1;-O0")
else()
  set(velmora_test_default "")
endif()
set(VELMORA_TEST_COMPILE_OPTIONS "${velmora_test_default}" CACHE STRING
  "Compile options added to the test programs' own sources")

# The Qt headers most files of the program include; the web module and the GUI tests add Qt
# WebEngine's (the app library must not see them), the tests Qt Test's as well.
set(VELMORA_QT_PCH_HEADERS <QObject> <QString> <QStringList> <QPointer> <QTimer> <QUrl> <QEvent>
  <QWidget> <QLabel> <QLineEdit> <QPushButton> <QTableView> <QHeaderView> <QVBoxLayout> <QHBoxLayout>
  <memory> <string> <vector> <functional> <optional>)
set(VELMORA_QT_WEB_PCH_HEADERS <QWebEnginePage> <QWebEngineView> <QWebEngineSettings> <QWebEngineScript>)
