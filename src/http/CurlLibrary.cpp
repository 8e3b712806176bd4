#include "http/CurlLibrary.h"

#include <string>

#include <dlfcn.h>

#include "base/Log.h"

namespace velmora::http {

namespace {

// What the entries do without libcurl.
CURL* noEasy() {
    return nullptr;
}
void noEasyCleanup(CURL* /*easy*/) {
}
CURLcode noOption(CURL* /*easy*/, CURLoption /*option*/, ...) {
    return CURLE_FAILED_INIT;
}
CURLcode noInfo(CURL* /*easy*/, CURLINFO /*info*/, ...) {
    return CURLE_FAILED_INIT;
}
CURLcode noPerform(CURL* /*easy*/) {
    return CURLE_FAILED_INIT;
}
const char* noLibraryText(CURLcode /*code*/) {
    return "libcurl (" VELMORA_CURL_LIBRARY ") could not be loaded";
}
CURLM* noMulti() {
    return nullptr;
}
CURLMcode noMultiCall(CURLM* /*multi*/) {
    return CURLM_INTERNAL_ERROR;
}
CURLMcode noMultiHandle(CURLM* /*multi*/, CURL* /*easy*/) {
    return CURLM_INTERNAL_ERROR;
}
CURLMcode noMultiPerform(CURLM* /*multi*/, int* running) {
    *running = 0;
    return CURLM_INTERNAL_ERROR;
}
CURLMcode noMultiPoll(CURLM* /*multi*/, curl_waitfd* /*extra*/, unsigned int /*count*/, int /*timeout*/,
                      int* /*ready*/) {
    return CURLM_INTERNAL_ERROR;
}
CURLMsg* noMessage(CURLM* /*multi*/, int* queued) {
    *queued = 0;
    return nullptr;
}
curl_slist* noList(curl_slist* /*list*/, const char* /*entry*/) {
    return nullptr;
}
void noListFree(curl_slist* /*list*/) {
}
CURLU* noUrl() {
    return nullptr;
}
void noUrlCleanup(CURLU* /*url*/) {
}
CURLUcode noUrlSet(CURLU* /*url*/, CURLUPart /*part*/, const char* /*content*/, unsigned int /*flags*/) {
    return CURLUE_OUT_OF_MEMORY;
}
CURLUcode noUrlGet(CURLU* /*url*/, CURLUPart /*part*/, char** content, unsigned int /*flags*/) {
    *content = nullptr;
    return CURLUE_OUT_OF_MEMORY;
}
void noFree(void* /*pointer*/) {
}
curl_version_info_data* noVersion(CURLversion /*version*/) {
    return nullptr;
}

constexpr CurlLibrary kMissing{
    .easy_init = noEasy,
    .easy_cleanup = noEasyCleanup,
    .easy_setopt = noOption,
    .easy_getinfo = noInfo,
    .easy_perform = noPerform,
    .easy_strerror = noLibraryText,
    .multi_init = noMulti,
    .multi_cleanup = noMultiCall,
    .multi_add_handle = noMultiHandle,
    .multi_remove_handle = noMultiHandle,
    .multi_perform = noMultiPerform,
    .multi_poll = noMultiPoll,
    .multi_wakeup = noMultiCall,
    .multi_info_read = noMessage,
    .slist_append = noList,
    .slist_free_all = noListFree,
    .url = noUrl,
    .url_cleanup = noUrlCleanup,
    .url_set = noUrlSet,
    .url_get = noUrlGet,
    .free = noFree,
    .version_info = noVersion,
    .usable = false,
};

// Sets entry to the library's symbol name; false (entry untouched) when the library lacks it.
template <typename Entry>
bool bind(void* library, Entry& entry, const char* name) {
    void* symbol = dlsym(library, name);
    if (symbol == nullptr) {
        return false;
    }
    entry = reinterpret_cast<Entry>(symbol);  // NOLINT(*-reinterpret-cast): dlsym's result is the function
    return true;
}

CurlLibrary open() {
    // Never closed: detached workers may still be inside a transfer when the process ends.
    void* library = dlopen(VELMORA_CURL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* reason = dlerror();
        base::logMessage(
            base::LogArea::Http, base::LogLevel::Warning,
            std::string("no transfer can be made: ") + (reason != nullptr ? reason : VELMORA_CURL_LIBRARY));
        return kMissing;
    }
    CurlLibrary found = kMissing;
    const bool complete =
        bind(library, found.easy_init, "curl_easy_init") &&
        bind(library, found.easy_cleanup, "curl_easy_cleanup") &&
        bind(library, found.easy_setopt, "curl_easy_setopt") &&
        bind(library, found.easy_getinfo, "curl_easy_getinfo") &&
        bind(library, found.easy_perform, "curl_easy_perform") &&
        bind(library, found.easy_strerror, "curl_easy_strerror") &&
        bind(library, found.multi_init, "curl_multi_init") &&
        bind(library, found.multi_cleanup, "curl_multi_cleanup") &&
        bind(library, found.multi_add_handle, "curl_multi_add_handle") &&
        bind(library, found.multi_remove_handle, "curl_multi_remove_handle") &&
        bind(library, found.multi_perform, "curl_multi_perform") &&
        bind(library, found.multi_poll, "curl_multi_poll") &&
        bind(library, found.multi_wakeup, "curl_multi_wakeup") &&
        bind(library, found.multi_info_read, "curl_multi_info_read") &&
        bind(library, found.slist_append, "curl_slist_append") &&
        bind(library, found.slist_free_all, "curl_slist_free_all") && bind(library, found.url, "curl_url") &&
        bind(library, found.url_cleanup, "curl_url_cleanup") &&
        bind(library, found.url_set, "curl_url_set") && bind(library, found.url_get, "curl_url_get") &&
        bind(library, found.free, "curl_free") && bind(library, found.version_info, "curl_version_info");
    decltype(&::curl_global_init) globalInit = nullptr;
    if (!complete || !bind(library, globalInit, "curl_global_init")) {
        base::logMessage(base::LogArea::Http, base::LogLevel::Warning,
                         "no transfer can be made: " VELMORA_CURL_LIBRARY
                         " is older than this program needs");
        return kMissing;
    }
    if (globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        base::logMessage(base::LogArea::Http, base::LogLevel::Warning,
                         "no transfer can be made: libcurl could not be initialised");
        return kMissing;
    }
    found.usable = true;
    return found;
}

}  // namespace

const CurlLibrary& curl() {
    // A function's static: opened once, the other threads waiting for the first.
    static const CurlLibrary library = open();
    return library;
}

bool ensureCurlGlobal() {
    return curl().usable;
}

}  // namespace velmora::http
