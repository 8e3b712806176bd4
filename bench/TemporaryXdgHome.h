#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#include <stdlib.h>

namespace velmora::bench {

// The program the children run reads the settings file and saves the window's place: point the XDG
// folders at a temporary one (the children inherit it) so that no run touches the real home's files.
class TemporaryXdgHome {
public:
    TemporaryXdgHome() {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            folder_ = pattern;
        }
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) {
            setenv(name, (folder_.empty() ? std::string("/nonexistent") : folder_ + "/" + name).c_str(), 1);
        }
    }
    ~TemporaryXdgHome() {
        std::error_code ignored;
        if (!folder_.empty()) {
            std::filesystem::remove_all(folder_, ignored);
        }
    }
    TemporaryXdgHome(const TemporaryXdgHome&) = delete;
    TemporaryXdgHome& operator=(const TemporaryXdgHome&) = delete;

private:
    std::string folder_;
};

}  // namespace velmora::bench
