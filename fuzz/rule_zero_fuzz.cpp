// Rule 0 interpreted against the built-in portal's compiled scrapers on any page: the same episode rows
// in the same order, byte for byte, the same number of layouts tried, and the same menu titles.
//
// Input: flags (unused), page in GBK.

#include <cstdint>

#include "rules/BuiltinRule.h"
#include "rules/Extraction.h"
#include "support/CompiledPortal.h"
#include "support/FuzzCheck.h"
#include "support/FuzzFields.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const velmora::rules::Rule rule = velmora::rules::builtinRule();
    const velmora::fuzz::FuzzFields in(data, size, 1);
    const velmora::Text& page = in.field(0);
    using velmora::fuzz::check;

    const auto compiled = velmora::testing::runCompiledChain(page);
    const auto interpreted = velmora::rules::readEpisodes(rule, page, "http://portal.test/title/1.html");
    check(interpreted.rows.size() == compiled.rows.size(), "rule 0 gives another number of rows");
    for (std::size_t i = 0; i < compiled.rows.size() && i < interpreted.rows.size(); ++i) {
        check(interpreted.rows[i].label == compiled.rows[i].label, "rule 0 gives another label",
              velmora::fuzz::escaped(interpreted.rows[i].label));
        check(interpreted.rows[i].address == compiled.rows[i].address, "rule 0 gives another address",
              velmora::fuzz::escaped(interpreted.rows[i].address));
    }
    check(static_cast<int>(interpreted.layouts.size()) == compiled.fetches,
          "rule 0 tries another number of layouts");

    const auto [tv, anime] = velmora::testing::runCompiledMenu(page, page);
    check(velmora::rules::readMenuList(rule, rule.menu[0], page).titles == tv,
          "rule 0 gives other menu titles");
    check(tv == anime, "the two menu groups read one page differently");
    return 0;
}
