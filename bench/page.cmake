# Page automation over real Qt WebEngine pages: needs the Qt side.
if(TARGET velmora_app)
  velmora_bench(page_divhtml.cpp DEPS velmora_web velmora_loopback)
endif()
