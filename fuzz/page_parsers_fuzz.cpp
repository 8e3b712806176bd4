// The three title-page parsers as a chain, on a page of random bytes served for the title's address:
// no crash, the chain ends, and the rows are exactly those of the first layout that yields a label,
// each with a one-line label and an address that starts with "http://". The expected rows are cut with
// markers written out here from the portal's page shapes and with plain searches and the PCRE2 reference,
// so a wrong marker or a fault in the extraction routines shows. The later layouts' workers run in turn
// on the fuzzing thread: under the sanitizers a thread start costs far more than a page's parse.
//
// Input: flags (unused), page in GBK.

#include <cstdint>
#include <string>

#include "RegexReference.h"
#include "support/CompiledPortal.h"
#include "support/FuzzCheck.h"
#include "support/FuzzFields.h"
#include "support/RecordingSinks.h"

namespace {

using velmora::Text;
using velmora::TextArray;
using velmora::fuzz::check;
using Rows = std::vector<velmora::testing::Row>;

Text spaces(std::size_t count) {
    return Text(count, ' ');
}

// The portal's markers, byte for byte; Chinese words in GBK.
// clang-format off
const Text kEpisodeSection[] = {
    spaces(20) + "<div class=\"num-tab-main",
    "<div data-block=\"tj-xiangguan\" class=\"shipin p-mod g-clear \" monitor-desc=\"\xCF\xE0\xB9\xD8\xCA\xD3\xC6\xB5\">"};  // 相关视频
const Text kEpisodeNumber[] = {spaces(68) + "<a data-num=\"", "\" data-daochu=\"to="};
const Text kEpisodeAddress[] = {"\" href=\"http://", "\">\r\n" + spaces(10)};
const Text kTileSection[] = {
    spaces(8) + "\t<ul class=\"list w-newfigure-list g-clear js-year-page\" style=\"display:block;\">",
    spaces(8) + "<div class=\"juji-page\"><div monitor-desc='\xB7\xD6\xD2\xB3' id='js-ew-page' data-block='js-ew-page'  class='ew-page'></div></div>"};  // 分页
const Text kTileTitle[] = {"<li  title='", "' class='w-newfigure w-newfigure-180x153'>"};
const Text kTileAddress[] = {"<a href='http://", "' data-daochu=to="};
const Text kSourceSection[] = {
    "<span class=\"txt\">\xD5\xBE\xB5\xE3\xC5\xC5\xD0\xF2\xA3\xBA</span>",  // 站点排序：
    spaces(40) + "<div class=\"zd-more-list js-zdmore-wrap g-clear\">"};
const Text kSourceAddress[] = {"\" href=\"http://", "\">"};
const Text kViewingSource = "\xB9\xDB\xBF\xB4\xC0\xB4\xD4\xB4";  // 观看来源
// clang-format on

// The text between the first left marker and the first right marker after it; empty without both.
Text section(const Text& page, const Text (&markers)[2]) {
    const std::size_t left = page.find(markers[0]);
    if (left == Text::npos) {
        return {};
    }
    const std::size_t start = left + markers[0].size();
    const std::size_t right = page.find(markers[1], start);
    return right == Text::npos ? Text() : page.substr(start, right - start);
}

TextArray between(const Text& text, const Text (&markers)[2]) {
    TextArray found;
    velmora::text::reference::regexTextsBetween(text, markers[0], markers[1], found);
    return found;
}

// The rows a layout yields, and whether it had a label (which ends the chain).
bool layoutRows(const TextArray& labels, const TextArray& addresses, Rows& rows) {
    for (std::size_t i = 0; i < labels.size() && i < addresses.size(); ++i) {
        rows.push_back({labels[i], "http://" + addresses[i]});
    }
    return !labels.empty();
}

// What the chain should show for page, worked out layout by layout.
Rows expectedRows(const Text& page) {
    Rows rows;
    const Text episodes = section(page, kEpisodeSection);
    if (layoutRows(between(episodes, kEpisodeNumber), between(episodes, kEpisodeAddress), rows)) {
        return rows;
    }
    const Text tiles = section(page, kTileSection);
    if (layoutRows(between(tiles, kTileTitle), between(tiles, kTileAddress), rows)) {
        return rows;
    }
    const TextArray addresses = between(section(page, kSourceSection), kSourceAddress);
    TextArray labels;
    for (std::size_t i = 1; i <= addresses.size(); ++i) {
        labels.push_back(kViewingSource + std::to_string(i));
    }
    layoutRows(labels, addresses, rows);
    return rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const velmora::fuzz::FuzzFields in(data, size, 1);
    const Text& page = in.field(0);

    const velmora::testing::ChainOutcome chain = velmora::testing::runCompiledChain(page);
    check(chain.ended, "the worker chain did not end");
    const Rows& rows = chain.rows;
    for (const auto& [label, address] : rows) {
        check(label.find('\n') == Text::npos, "a row label spans lines", label);
        check(address.rfind("http://", 0) == 0 && address.find('\n') == Text::npos,
              "a row address is not one http:// line", address);
    }
    check(rows == expectedRows(page), "the chain's rows differ from the first layout that has labels");
    check(chain.fetches >= 1 && chain.fetches <= 3,
          "the chain fetched the page an unexpected number of times");
    return 0;
}
