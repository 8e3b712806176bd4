// The settings loader on any bytes as velmora.toml: it never crashes, never hangs, never writes (the
// file and its folder are as they were), and whatever it keeps is a usable value. A problem is told
// exactly when the file had one, and a file it refuses whole keeps every default.
//
// Input: the file's bytes.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "base/Log.h"
#include "settings/SettingsFile.h"
#include "settings/WholeFile.h"
#include "support/FuzzCheck.h"

namespace {

using velmora::fuzz::check;
namespace settings = velmora::settings;
namespace fs = std::filesystem;

// Problems are logged for every bad file; the fuzzer's output would drown in them.
class QuietLog : public velmora::base::LogSink {
public:
    bool enabled(velmora::base::LogArea /*area*/, velmora::base::LogLevel /*level*/) const override {
        return false;
    }
    void write(velmora::base::LogArea /*area*/, velmora::base::LogLevel /*level*/,
               std::string_view /*message*/) override {}
};

const std::string& folder() {
    static const std::string path = [] {
        std::string pattern = (fs::temp_directory_path() / "velmora-settings-fuzz-XXXXXX").string();
        check(::mkdtemp(pattern.data()) != nullptr, "no temporary folder");
        return pattern;
    }();
    return path;
}

std::string readBack(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QuietLog quiet;
    velmora::base::bindLog(&quiet);
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string path = folder() + "/velmora.toml";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;

    const settings::LoadedSettings loaded = settings::loadSettings(path);

    check(readBack(path) == bytes, "the loader changed the file", velmora::fuzz::escaped(bytes));
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder())) {
        ++entries;
    }
    check(entries == 1, "the loader left a file beside the settings file");
    const bool oversized = size > settings::kMaxFileBytes;
    check(!oversized || loaded.state == settings::FileState::Unreadable, "an oversized file was read");
    check(loaded.state != settings::FileState::Missing, "an existing file was taken as missing");

    const settings::Settings defaults;
    for (int key = 0; key < settings::kKeyCount; ++key) {
        const settings::Value value = settings::valueOf(loaded.values, key);
        check(!settings::problemWith(key, value).has_value(), "a value in use has a problem",
              settings::keyPath(key) + " = " + settings::valueText(value));
        const bool fromFile = loaded.sources.at(static_cast<std::size_t>(key)) == settings::Source::File;
        if (!fromFile) {
            check(value == settings::valueOf(defaults, key), "a key not from the file is not its default",
                  settings::keyPath(key));
        }
        check(!(fromFile && loaded.refused.at(static_cast<std::size_t>(key)).has_value()),
              "a key both used and refused", settings::keyPath(key));
        check(!fromFile || loaded.state == settings::FileState::Read, "a key used from a refused file");
    }
    const bool refusedAny = std::any_of(loaded.refused.begin(), loaded.refused.end(),
                                        [](const auto& refused) { return refused.has_value(); });
    check(!refusedAny || loaded.firstProblem.has_value(), "a refused key without a problem told");
    check(loaded.state == settings::FileState::Read || loaded.firstProblem.has_value(),
          "a file refused whole without a reason");
    check(settings::describeProblem(loaded).empty() != loaded.firstProblem.has_value(),
          "the status line's text and the problem disagree");
    return 0;
}
