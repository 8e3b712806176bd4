# The watch library: a save's cost on the caller's thread, and opening a big library for the menu.
velmora_bench(library_bench.cpp DEPS velmora_library)
