/*
 * Turns a failure value into the text a caller reads, through one switch that keeps no state. The
 * mapping is spelled out case by case rather than computed from the enumerator's number, because
 * the numbers have a gap: 705 is followed by 707.
 */
#include "http/RequestError.h"

#include "http/ErrorTexts.h"

namespace velmora::http {

std::string_view errorText(RequestError error) {
    switch (error) {
        case RequestError::none:
            return {};
        case RequestError::platform:
            return gbk::kError700;
        case RequestError::address:
            return gbk::kError701;
        case RequestError::session:
            return gbk::kError702;
        case RequestError::connection:
            return gbk::kError703;
        case RequestError::request:
            return gbk::kError704;
        case RequestError::timeouts:
            return gbk::kError705;
        case RequestError::credentials:
            return gbk::kError707;
        case RequestError::cookieOption:
            return gbk::kError708;
        case RequestError::redirectOption:
            return gbk::kError709;
        case RequestError::headers:
            return gbk::kError710;
        case RequestError::send:
            return gbk::kError711;
        case RequestError::receive:
            return gbk::kError712;
        case RequestError::read:
            return gbk::kError713;
    }
    // Reached only by a value that is no enumerator, such as 706 cast to the type. It gets the
    // same empty text as none.
    return {};
}

}  // namespace velmora::http
