// The search page's poster block read from its text (the follow check's way to a title page) on any
// page: it ends, and whatever it returns is an http or https address on the page's own host or another
// absolute one the page gave, never a script or data address.
//
// Input: the page.

#include <cstdint>
#include <string_view>

#include "base/AsciiText.h"
#include "scrape/PosterBlockText.h"
#include "support/FuzzCheck.h"

namespace {

using velmora::Text;

bool webAddress(const Text& address) {
    return address.empty() || velmora::base::startsWithIgnoreCase(address, "http://") ||
           velmora::base::startsWithIgnoreCase(address, "https://");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Text page(reinterpret_cast<const char*>(data), size);
    const velmora::scrape::PosterBlock block =
        velmora::scrape::posterBlockInPage(page, "http://portal.example:8080/index.php?kw=%61");
    velmora::fuzz::check(webAddress(block.titleAddress), "title address not http(s)",
                         velmora::fuzz::escaped(block.titleAddress));
    velmora::fuzz::check(webAddress(block.posterAddress), "poster address not http(s)",
                         velmora::fuzz::escaped(block.posterAddress));
    velmora::fuzz::check(block.ownTitle == !block.titleAddress.empty(), "ownTitle without an address");
    velmora::fuzz::check(block.ownPoster == !block.posterAddress.empty(), "ownPoster without an address");
    return 0;
}
