#pragma once

// A library of ours whose pages past the first were overwritten: the header and the schema read
// fine, so it opens, and every table's pages are garbage. Header-only, as TempFolder.h, and free of
// any test framework: the GUI tests use it too.

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>

#include <SQLiteCpp/Database.h>

#include "library/OpenLibrary.h"

namespace velmora::library::test {

// Empty when done; otherwise what went wrong.
inline std::string makeDamagedLibrary(const std::filesystem::path& file) {
    {
        auto opened = openLibrary(file);
        if (!opened.library) {
            return opened.message;
        }
        for (int n = 0; n < 200; ++n) {
            if (!opened.library->save({"Title " + std::to_string(n), "1", std::string(100, 'a'), 0, 60, 1200,
                                       false, 1700000000 + n})) {
                return "a save failed";
            }
        }
    }
    {
        SQLite::Database raw(file.string(), SQLite::OPEN_READWRITE);
        raw.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    constexpr std::size_t kPage = 4096;
    const auto size = std::filesystem::file_size(file);
    if (size <= 4 * kPage) {
        return "the library is too small to damage";
    }
    std::fstream bytes(file, std::ios::in | std::ios::out | std::ios::binary);
    bytes.seekp(static_cast<std::streamoff>(kPage));
    const std::string garbage(size - kPage, '\xA5');
    bytes.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    return bytes.good() ? std::string() : "cannot write " + file.string();
}

}  // namespace velmora::library::test
