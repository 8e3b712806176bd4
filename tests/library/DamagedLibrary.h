#pragma once

// A library of ours whose pages past the first were overwritten: the header and the schema read
// fine, so it opens, and every table's pages are garbage. Header-only, as TempFolder.h.

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

#include "library/OpenLibrary.h"

namespace velmora::library::test {

inline void makeDamagedLibrary(const std::filesystem::path& file) {
    {
        auto opened = openLibrary(file);
        ASSERT_NE(opened.library, nullptr) << opened.message;
        for (int n = 0; n < 200; ++n) {
            ASSERT_TRUE(opened.library->save({"Title " + std::to_string(n), "1", std::string(100, 'a'), 0, 60,
                                              1200, false, 1700000000 + n}));
        }
    }
    {
        SQLite::Database raw(file.string(), SQLite::OPEN_READWRITE);
        raw.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    constexpr std::size_t kPage = 4096;
    const auto size = std::filesystem::file_size(file);
    ASSERT_GT(size, 4 * kPage);
    std::fstream bytes(file, std::ios::in | std::ios::out | std::ios::binary);
    bytes.seekp(static_cast<std::streamoff>(kPage));
    const std::string garbage(size - kPage, '\xA5');
    bytes.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    ASSERT_TRUE(bytes.good());
}

}  // namespace velmora::library::test
