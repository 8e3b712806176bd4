#include "http/FetchPageText.h"

#include <algorithm>
#include <cctype>

#include "http/BlockingGet.h"

namespace velmora::http {

Text normalizedPageAddress(const Text& address) {
    Text prefix = address.substr(0, 7);
    std::transform(prefix.begin(), prefix.end(), prefix.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    return prefix == "http://" ? address : "http://" + address;
}

Text fetchPageText(const Text& address) {
    const auto body = blockingGet(normalizedPageAddress(address), {.timeout = kFetchPageTimeout});
    if (!body) {
        return {};
    }
    return Text(body->begin(), std::find(body->begin(), body->end(), std::uint8_t{0}));
}

}  // namespace velmora::http
