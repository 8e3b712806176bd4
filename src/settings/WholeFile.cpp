#include "settings/WholeFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::settings {

namespace {

std::string errnoText(int error) {
    return std::strerror(error);  // NOLINT(concurrency-mt-unsafe): glibc's text for a known number
}

// Closes a descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // The -1 left behind keeps the destructor from closing the number a second time, when it might
    // already belong to another file.
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

bool writeAll(int fd, std::string_view content) {
    while (!content.empty()) {
        const ssize_t written = ::write(fd, content.data(), content.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        // write may take only part of the data: if 600 of 1000 bytes go out, the next round sends
        // the other 400.
        content.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

FileText readWholeFile(const std::string& path) {
    if (path.empty()) {
        return {.status = FileStatus::Missing};
    }
    // The kind first: opening a FIFO for reading waits for a writer, a device may do anything.
    struct stat kind {};
    if (::stat(path.c_str(), &kind) != 0) {
        if (errno == ENOENT) {
            return {.status = FileStatus::Missing};
        }
        return {.status = FileStatus::Unreadable, .error = errnoText(errno)};
    }
    if (!S_ISREG(kind.st_mode)) {
        return {.status = FileStatus::Unreadable, .error = "not a regular file"};
    }
    // O_NONBLOCK: should the path become a FIFO after the check, the open still returns at once (and the
    // fstat below refuses it); on a regular file it changes nothing.
    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0) {
        if (errno == ENOENT) {
            return {.status = FileStatus::Missing};
        }
        return {.status = FileStatus::Unreadable, .error = errnoText(errno)};
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        return {.status = FileStatus::Unreadable, .error = errnoText(errno)};
    }
    if (!S_ISREG(info.st_mode)) {
        return {.status = FileStatus::Unreadable, .error = "not a regular file"};
    }
    std::string text;
    std::vector<char> buffer(std::size_t{64} * 1024);
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return {.status = FileStatus::Unreadable, .error = errnoText(errno)};
        }
        if (got == 0) {
            break;
        }
        text.append(buffer.data(), static_cast<std::size_t>(got));
        if (text.size() > kMaxFileBytes) {
            return {.status = FileStatus::Unreadable, .error = "larger than 1 MiB"};
        }
    }
    return {.status = FileStatus::Read, .text = std::move(text)};
}

std::string finalTarget(const std::string& path) {
    std::filesystem::path target(path);
    // A link's target is the file: dotfiles managers link it in. Bounded, as the kernel bounds a lookup.
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        std::error_code error;
        if (!std::filesystem::is_symlink(target, error)) {
            break;
        }
        const std::filesystem::path next = std::filesystem::read_symlink(target, error);
        if (error) {
            break;
        }
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    return target.string();
}

std::optional<std::string> replaceFile(const std::string& linkOrFile, std::string_view content) {
    if (linkOrFile.empty()) {
        return "no folder for the file: neither the XDG variable nor HOME is set";
    }
    const std::string path = finalTarget(linkOrFile);
    const std::filesystem::path target(path);
    std::error_code error;
    std::filesystem::create_directories(target.parent_path(), error);
    if (error) {
        return target.parent_path().string() + ": " + error.message();
    }
    std::string temporary = path + ".XXXXXX";
    Descriptor fd(::mkstemp(temporary.data()));
    if (fd.get() < 0) {
        return temporary + ": " + errnoText(errno);
    }
    // mkstemp makes the file 0600; a file that exists keeps its own mode.
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        ::fchmod(fd.get(), existing.st_mode & 07777);
    }
    if (!writeAll(fd.get(), content) || ::fsync(fd.get()) != 0) {
        const int failure = errno;
        ::unlink(temporary.c_str());
        return temporary + ": " + errnoText(failure);
    }
    if (::close(fd.release()) != 0 || std::rename(temporary.c_str(), path.c_str()) != 0) {
        const int failure = errno;
        ::unlink(temporary.c_str());
        return path + ": " + errnoText(failure);
    }
    return std::nullopt;
}

}  // namespace velmora::settings
