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

enum class FileStatus { Missing, Read, Unreadable };

struct FileText {
    FileStatus status = FileStatus::Missing;
    std::string text{};   // the whole file when Read
    std::string error{};  // why it could not be read (Unreadable)
};

FileText readWholeFile(const std::string& path);

// Creates the folder when needed, writes a temporary file there, flushes it to disk and
// renames it over path. The error text on failure; the old file is then untouched.
std::optional<std::string> replaceFile(const std::string& path, std::string_view content);

}  // namespace velmora::settings
