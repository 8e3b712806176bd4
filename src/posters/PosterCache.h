#pragma once

// The posters of the titles played or followed, one file per title in a folder of the user's cache
// ($XDG_CACHE_HOME/velmora/posters/), so that the home view shows them without a request. A file's name
// is made from the title's bytes alone (hex, or a hash for a long title), never from a path a page gave.
// Each file is written whole (temporary file, fsync, rename); the folder is kept under a size bound by
// removing the least recently shown posters first (a show touches the file's time). Safe to use from
// several threads; another process sharing the folder sees only whole files.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::posters {

// A few hundred posters of the portal's size.
inline constexpr std::uintmax_t kDefaultMaxBytes = std::uintmax_t{64} * 1024 * 1024;
// A file larger than this is not a poster: not kept, not read.
inline constexpr std::size_t kMaxPosterBytes = std::size_t{4} * 1024 * 1024;

class PosterCache {
public:
    explicit PosterCache(std::filesystem::path folder, std::uintmax_t maxBytes = kDefaultMaxBytes);

    // Keeps bytes as the title's poster (replacing an earlier one), then trims the folder to the bound.
    // False, with nothing changed, for empty or oversized bytes or a folder that cannot be used.
    bool put(std::string_view title, std::string_view bytes);
    // The title's poster, and the file marked as shown now; nullopt when none is kept (or the entry is
    // not a regular file of a poster's size).
    std::optional<std::string> show(std::string_view title);
    bool contains(std::string_view title) const;
    bool remove(std::string_view title);

    const std::filesystem::path& folder() const { return folder_; }
    // The file name for a title: "<hex of the bytes>.poster" up to 100 bytes, else the first 48 bytes in
    // hex, "-" and a 64-bit hash of all of them.
    static std::string fileName(std::string_view title);

private:
    bool folderUsable();
    void trim(const std::filesystem::path& keep);

    const std::filesystem::path folder_;
    const std::uintmax_t maxBytes_;
    mutable std::mutex mutex_;
};

}  // namespace velmora::posters
