# Extraction routines on a portal-sized page, beside a plain find loop and the regular expression.
velmora_bench(text_extract.cpp DEPS velmora_text)
target_include_directories(text_extract PRIVATE ${PROJECT_SOURCE_DIR}/tests/text)
