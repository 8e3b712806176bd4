# Writes INPUT's bytes into OUTPUT as velmora::rules::kBuiltinRuleText, one hex byte each, so that no
# byte of the rule (CR, backslash, quote) needs escaping rules of its own.
file(READ ${INPUT} content HEX)
string(LENGTH "${content}" hexLength)
math(EXPR size "${hexLength} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${content}")
string(REGEX REPLACE "(([^,]*,){16})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT} "// Generated from data/portals/builtin.toml; do not edit.\n#include <string_view>\n\n"
  "namespace velmora::rules {\nnamespace {\nconstexpr char kBytes[] = {\n${bytes}\n'\\0'};\n}  // namespace\n"
  "extern const std::string_view kBuiltinRuleText;\n"
  "const std::string_view kBuiltinRuleText(kBytes, ${size});\n}  // namespace velmora::rules\n")
