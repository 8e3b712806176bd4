# The program end to end against the sample portal: start to a filled menu, search click to the rows,
# memory after ten searches. Needs the Qt side; run it through bench/app_bench.sh.
if(TARGET velmora_app)
  velmora_bench(app_bench.cpp DEPS velmora_app velmora_portal)
endif()
