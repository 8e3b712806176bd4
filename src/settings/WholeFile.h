#pragma once

// Reading a small file whole and replacing it whole. A file is either read completely or reported as
// unreadable, so a caller never mistakes part of a file for all of it; a replacement goes to a
// temporary file beside it that is renamed over it, so a crash or a full disk leaves the old file.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::settings {

// Settings and state files are a few hundred bytes; anything past this is not one of ours.
inline constexpr std::size_t kMaxFileBytes = std::size_t{1024} * 1024;
// They nest two levels; keys and values nested past this are not ours (and are refused before toml++).
inline constexpr int kMaxNesting = 64;

enum class FileStatus { Missing, Read, Unreadable };

struct FileText {
    FileStatus status = FileStatus::Missing;
    std::string text{};   // the whole file when Read
    std::string error{};  // why it could not be read (Unreadable)
};

// Anything but a regular file (a folder, a FIFO, a device) is Unreadable "not a regular file", told
// without opening it for reading, so a read never waits.
FileText readWholeFile(const std::string& path);

// A symbolic link's final target (at most kMaxLinkHops links followed), or path itself.
inline constexpr int kMaxLinkHops = 40;
std::string finalTarget(const std::string& path);

// Creates the folder when needed, writes a temporary file there, flushes it to disk and renames it
// over the file. A symbolic link stays and its target is replaced, the temporary file beside the
// target; an existing file keeps its mode. The error text on failure; the old file is then untouched.
std::optional<std::string> replaceFile(const std::string& linkOrFile, std::string_view content);

}  // namespace velmora::settings
