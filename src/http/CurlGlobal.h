#pragma once

namespace velmora::http {

// Initialises libcurl once per process, from whichever thread gets here first; true when it succeeded.
// curl_global_init is not thread-safe by itself, so every curl user in this module goes through here.
bool ensureCurlGlobal();

}  // namespace velmora::http
