# The episode worker against the sample portal, beside the same page fetched by plain libcurl.
velmora_bench(scrape_worker_bench.cpp DEPS velmora_session velmora_portal PkgConfig::CURL)
