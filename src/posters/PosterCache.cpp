/*
 * Keeps posters as files named from the title's bytes, with the folder itself as the only index.
 * put writes a temporary file, renames it into place and then trims, while show reads a file and
 * renews its modification time, which is the age trim sorts by. The mutex covers put, show and
 * remove, and trim relies on put already holding it. Failures come back as false or nullopt, so a
 * caller can go on without the poster.
 */
#include "posters/PosterCache.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/Log.h"

namespace velmora::posters {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSuffix = ".poster";
constexpr std::size_t kHexWhole = 100;
constexpr std::size_t kHexPrefix = 48;

void appendHex(std::string& out, std::string_view bytes) {
    static constexpr std::array<char, 16> kDigits{'0', '1', '2', '3', '4', '5', '6', '7',
                                                  '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
    for (const char c : bytes) {
        // Going through unsigned char keeps bytes above 0x7F from turning into negative indexes.
        const auto byte = static_cast<unsigned char>(c);
        out += kDigits[byte >> 4U];
        out += kDigits[byte & 0x0FU];
    }
}

// The 64-bit FNV-1a hash. It gives the same value in every run, which file names on disk need and
// std::hash does not promise. The cast stops bytes above 0x7F from being sign-extended into the
// upper bits.
std::uint64_t fnv1a(std::string_view bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

void warn(const std::string& message) {
    base::logWarning(base::LogArea::Library, "poster cache: " + message);
}

// The whole of a regular file no larger than a poster, not following a symbolic link.
std::optional<std::string> readPoster(const fs::path& file) {
    // O_NOFOLLOW makes the open fail on a symbolic link. O_NONBLOCK keeps a FIFO with no writer
    // from hanging the open; the regular file test below then refuses it.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat info {};
    std::optional<std::string> result;
    // The checks use the open descriptor, so they describe the very file that is read, even if the
    // name is replaced meanwhile. The size is bounded before memory is reserved for it.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
        static_cast<std::uintmax_t>(info.st_size) <= kMaxPosterBytes) {
        std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
        std::size_t done = 0;
        while (done < bytes.size()) {
            // A read may return fewer bytes than asked or be interrupted by a signal, so it goes
            // on until the size is reached. If the file ends early, the result stays nullopt
            // instead of a cut poster.
            const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                break;
            }
            done += static_cast<std::size_t>(got);
        }
        if (done == bytes.size()) {
            result = std::move(bytes);
        }
    }
    ::close(fd);
    return result;
}

// Repeats because a write may take only part of the bytes. An interrupted call is tried again; any
// other failure, or a write of zero bytes, gives false.
bool writeAll(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

}  // namespace

PosterCache::PosterCache(fs::path folder, std::uintmax_t maxBytes)
    : folder_(std::move(folder)), maxBytes_(maxBytes) {
}

std::string PosterCache::fileName(std::string_view title) {
    std::string name;
    // Two hex digits per byte make at most 200 characters plus the suffix, below the usual limit
    // of 255 for a file name. A longer title gives 96 digits, "-" and 16 digits. Hex has no "-",
    // so a long title's name cannot equal a short one's.
    if (title.size() <= kHexWhole) {
        appendHex(name, title);
    } else {
        appendHex(name, title.substr(0, kHexPrefix));
        name += '-';
        const std::uint64_t hash = fnv1a(title);
        std::array<char, 8> bytes{};
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            // The highest byte comes first, so the name does not depend on the machine's byte
            // order: i = 0 shifts by 56, i = 7 by 0.
            bytes[i] = static_cast<char>((hash >> (56 - 8 * i)) & 0xFFU);
        }
        appendHex(name, std::string_view(bytes.data(), bytes.size()));
    }
    return name + std::string(kSuffix);
}

bool PosterCache::folderUsable() {
    std::error_code error;
    fs::create_directories(folder_, error);
    // The status call overwrites error, so a failed creation shows up here as a path that is not a
    // folder. symlink_status does not follow links, so a symbolic link in the folder's place is
    // refused.
    const fs::file_status status = fs::symlink_status(folder_, error);
    if (error || !fs::is_directory(status)) {
        warn(folder_.string() + " is not a folder");
        return false;
    }
    return true;
}

bool PosterCache::put(std::string_view title, std::string_view bytes) {
    if (bytes.empty() || bytes.size() > kMaxPosterBytes) {
        return false;
    }
    std::lock_guard lock(mutex_);
    if (!folderUsable()) {
        return false;
    }
    const fs::path file = folder_ / fileName(title);
    // A name no other writer (thread or process) uses at the same time.
    static std::atomic<unsigned> counter{0};
    // The temporary file is in the same folder because a rename is atomic only within one file
    // system. Its name lacks the poster suffix, so trim neither counts nor removes it.
    const fs::path temporary =
        folder_ / (".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)));
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        warn("cannot write in " + folder_.string() + ": " + std::generic_category().message(errno));
        return false;
    }
    // fsync comes before the rename, so that the final name does not point at data that never
    // reached the disk after a crash.
    const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
    ::close(fd);
    std::error_code error;
    // The comma expression renames only if the write succeeded, then tests the error the rename
    // left. On failure the temporary file is removed and an earlier poster of the title stays as
    // it was.
    if (!written || (fs::rename(temporary, file, error), error)) {
        warn("cannot keep a poster in " + folder_.string());
        fs::remove(temporary, error);
        return false;
    }
    trim(file);
    return true;
}

std::optional<std::string> PosterCache::show(std::string_view title) {
    std::lock_guard lock(mutex_);
    const fs::path file = folder_ / fileName(title);
    std::optional<std::string> bytes = readPoster(file);
    if (bytes) {
        // The time of the last show orders the trim; ::utimensat with UTIME_NOW is "now" on the file's
        // own clock, as the rename's time is.
        ::utimensat(AT_FDCWD, file.c_str(), nullptr, AT_SYMLINK_NOFOLLOW);
    }
    return bytes;
}

// Takes no lock, as it reads only the constant folder path and asks the file system once. Unlike
// show, it leaves the file's time alone, so asking does not protect a poster from the trim.
bool PosterCache::contains(std::string_view title) const {
    std::error_code error;
    return fs::is_regular_file(fs::symlink_status(folder_ / fileName(title), error));
}

bool PosterCache::remove(std::string_view title) {
    std::lock_guard lock(mutex_);
    std::error_code error;
    // False both when the title had no file and when removal failed.
    return fs::remove(folder_ / fileName(title), error);
}

// Posters over the bound go, the least recently shown first; keep (the one just written) stays.
void PosterCache::trim(const fs::path& keep) {
    struct Entry {
        fs::path path;
        std::uintmax_t size;
        fs::file_time_type shown;
    };
    std::vector<Entry> entries;
    std::uintmax_t total = 0;
    std::error_code error;
    for (fs::directory_iterator it(folder_, error), end; !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        if (path.extension() != kSuffix || !it->is_regular_file(error) || it->is_symlink(error)) {
            continue;
        }
        const std::uintmax_t size = it->file_size(error);
        const fs::file_time_type shown = it->last_write_time(error);
        // A file that vanished or cannot be examined is left out of the total. The error is
        // cleared so that it does not end the loop.
        if (error) {
            error.clear();
            continue;
        }
        total += size;
        entries.push_back({path, size, shown});
    }
    if (total <= maxBytes_) {
        return;
    }
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.shown < b.shown; });
    for (const Entry& entry : entries) {
        if (total <= maxBytes_) {
            break;
        }
        if (entry.path == keep) {
            continue;
        }
        // Only a real removal lowers the total; otherwise the next oldest is tried. With a bound
        // of 64 MiB and 66 MiB held, removing an oldest poster of 3 MiB leaves 63 and the loop
        // stops.
        if (fs::remove(entry.path, error)) {
            total -= entry.size;
        }
    }
}

}  // namespace velmora::posters
