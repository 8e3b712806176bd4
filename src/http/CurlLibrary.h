#pragma once

// libcurl, opened when the first transfer or address needs it rather than when the program starts:
// libcurl and what it brings with it (two TLS libraries, LDAP, Kerberos, SSH) take longer to load and set
// up than all of Qt's libraries, and the window needs none of them to show. Every curl call of this
// module goes through curl().

#include <curl/curl.h>

namespace velmora::http {

// libcurl's entry points this module uses. When libcurl cannot be opened or initialised, each entry
// fails the way curl itself reports failure (a null handle, CURLE_FAILED_INIT, CURLM_INTERNAL_ERROR,
// CURLUE_OUT_OF_MEMORY), and easy_strerror says that libcurl is missing.
struct CurlLibrary {
    decltype(&::curl_easy_init) easy_init;
    decltype(&::curl_easy_cleanup) easy_cleanup;
    decltype(&::curl_easy_setopt) easy_setopt;
    decltype(&::curl_easy_getinfo) easy_getinfo;
    decltype(&::curl_easy_perform) easy_perform;
    decltype(&::curl_easy_strerror) easy_strerror;
    decltype(&::curl_multi_init) multi_init;
    decltype(&::curl_multi_cleanup) multi_cleanup;
    decltype(&::curl_multi_add_handle) multi_add_handle;
    decltype(&::curl_multi_remove_handle) multi_remove_handle;
    decltype(&::curl_multi_perform) multi_perform;
    decltype(&::curl_multi_poll) multi_poll;
    decltype(&::curl_multi_wakeup) multi_wakeup;
    decltype(&::curl_multi_info_read) multi_info_read;
    decltype(&::curl_slist_append) slist_append;
    decltype(&::curl_slist_free_all) slist_free_all;
    decltype(&::curl_url) url;
    decltype(&::curl_url_cleanup) url_cleanup;
    decltype(&::curl_url_set) url_set;
    decltype(&::curl_url_get) url_get;
    decltype(&::curl_free) free;
    decltype(&::curl_version_info) version_info;
    // Opened and curl_global_init succeeded.
    bool usable;
};

// Opens libcurl and runs curl_global_init, once per process, on whichever thread calls first (the others
// wait for it); all symbols are bound then, none later on the caller's thread.
const CurlLibrary& curl();

// Whether libcurl could be opened and initialised (opening it first when no one has yet).
bool ensureCurlGlobal();

}  // namespace velmora::http
