# webRequest on a loopback page beside a bare libcurl fetch and the curl program; response decoding.
velmora_bench(http_request.cpp DEPS velmora_http velmora_loopback PkgConfig::CURL)
