# The program end to end against the sample portal: start to a filled menu, search click to the rows,
# memory after ten searches (app_bench); start to the window mapped and painted beside a plain Qt Widgets
# window, the longest UI-thread stall in the cases that used to freeze it and an evening's memory
# (app_responsiveness, which runs the program as it ships: the web module loaded at run time, not
# linked); the watch history's UI-thread costs (app_history, offscreen, no portal); the home view, the
# follow check and the poster cache (app_home, bench/app_home.sh). All need the Qt side; run them
# through bench/app_bench.sh and bench/app_responsiveness.sh.
if(TARGET velmora_app)
  velmora_bench(app_bench.cpp DEPS velmora_web velmora_portal)
  velmora_bench(app_responsiveness.cpp DEPS velmora_app_host velmora_portal velmora_loopback)
  velmora_bench(app_history.cpp DEPS velmora_web)
  velmora_bench(app_home.cpp DEPS velmora_web velmora_portal)
  velmora_bench(app_keep_watching.cpp DEPS velmora_web velmora_portal velmora_loopback)
  velmora_bench(app_portals.cpp DEPS velmora_web velmora_portal velmora_loopback)
  target_compile_definitions(app_portals PRIVATE VELMORA_BUILD_ROOT="${PROJECT_BINARY_DIR}")
  add_dependencies(app_portals velmora-portal-rules)
  add_executable(bench_plain_window bench_plain_window.cpp)
  target_link_libraries(bench_plain_window PRIVATE velmora_options Qt6::Widgets)
  add_dependencies(app_responsiveness bench_plain_window velmora_web)
  # The shipped executable's start, watched through the X server (libxcb).
  pkg_check_modules(XCB IMPORTED_TARGET xcb)
  if(XCB_FOUND)
    target_link_libraries(app_responsiveness PRIVATE PkgConfig::XCB)
    target_compile_definitions(app_responsiveness PRIVATE VELMORA_PROGRAM_FILE="$<TARGET_FILE:velmora>")
    add_dependencies(app_responsiveness velmora)
  endif()
endif()
