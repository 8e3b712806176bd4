/*
 * Applies the shared settings through the caller's setter, which skips every option after the
 * first failure, so one ok() check at the end suffices.
 */
#include "http/CurlOptions.h"

namespace velmora::http {

void setCommonOptions(CurlOptionSetter& set, const char* proxyUrl) {
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_MAXREDIRS, 10L);
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    set(CURLOPT_HTTP_CONTENT_DECODING, 0L);
    set(CURLOPT_PROXY, proxyUrl);
}

}  // namespace velmora::http
