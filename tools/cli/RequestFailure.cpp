#include "RequestFailure.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "text/GbkLiterals.h"

namespace velmora::cli {

bool isRequestFailure(const Text& message) {
    // Compared with the texts themselves: a server may well send a status line of its own that starts
    // with a 7.
    constexpr std::array kFailures = {gbk::kError700, gbk::kError701, gbk::kError702, gbk::kError703,
                                      gbk::kError704, gbk::kError705, gbk::kError707, gbk::kError708,
                                      gbk::kError709, gbk::kError710, gbk::kError711, gbk::kError712,
                                      gbk::kError713};
    return std::ranges::any_of(kFailures, [&](std::string_view failure) { return message == failure; });
}

}  // namespace velmora::cli
