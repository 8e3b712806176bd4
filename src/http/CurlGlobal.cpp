#include "http/CurlGlobal.h"

#include <mutex>

#include <curl/curl.h>

namespace velmora::http {

bool ensureCurlGlobal() {
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] { ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    // Never cleaned up: detached workers may still be inside a transfer when the process ends.
    return ok;
}

}  // namespace velmora::http
