#pragma once

// What stops a webRequest, numbered as the failure texts its callers read in message. Inside this module
// a failure is this value; the text is made from it only where webRequest hands it to the caller.

#include <string_view>

namespace velmora::http {

enum class RequestError {
    none = 0,  // the request got an answer (or failed without a text of its own)
    platform = 700,
    address = 701,
    session = 702,
    connection = 703,
    request = 704,
    timeouts = 705,
    credentials = 707,  // server and proxy credentials alike
    cookieOption = 708,
    redirectOption = 709,
    headers = 710,
    send = 711,
    receive = 712,
    read = 713,
};

// The numbered GBK text of error ("701 " and the words); empty for none.
std::string_view errorText(RequestError error);

}  // namespace velmora::http
