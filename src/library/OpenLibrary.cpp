#include "library/OpenLibrary.h"

#include <cstdlib>
#include <exception>
#include <optional>
#include <system_error>

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include "base/Log.h"
#include "base/UtcTime.h"
#include "library/Schema.h"

namespace velmora::library {
namespace {

namespace fs = std::filesystem;

// Long enough for another program's or velmora-cli's write transaction to end; a save is milliseconds.
constexpr int kBusyTimeoutMs = 5000;

enum class Attempt { Ready, NotOurs, Unusable };

struct Opening {
    std::unique_ptr<SQLite::Database> db;
    Attempt attempt = Attempt::Unusable;
    std::string reason;  // why it is not ready
};

Opening unusable(std::string reason) {
    return Opening{nullptr, Attempt::Unusable, std::move(reason)};
}

Opening tryOpen(const fs::path& file) {
    try {
        auto db = std::make_unique<SQLite::Database>(
            file.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE, kBusyTimeoutMs);
        // SQLite quietly opens a write-protected file read-only.
        if (sqlite3_db_readonly(db->getHandle(), "main") == 1) {
            return unusable("the file is read-only");
        }
        switch (inspectSchema(*db)) {
            case SchemaState::Foreign:
                return Opening{nullptr, Attempt::NotOurs, "another program's database"};
            case SchemaState::Newer:
                return unusable("made by a newer version of Velmora");
            case SchemaState::Empty:
            case SchemaState::Ours:
                break;
        }
        // No PRAGMA quick_check here: it reads every page (17 ms for 10,000 episodes), more than the
        // start-up may take. Garbage and foreign files are caught above by their header and schema;
        // damage deeper in a file of ours shows as failed reads and writes, which are logged.
        db->exec("PRAGMA journal_mode = WAL");
        // In WAL mode NORMAL survives a killed process; only a power cut may lose the last commits.
        db->exec("PRAGMA synchronous = NORMAL");
        db->exec("PRAGMA secure_delete = ON");
        migrateSchema(*db);
        return Opening{std::move(db), Attempt::Ready, {}};
    } catch (const SQLite::Exception& error) {
        const int code = error.getErrorCode();
        if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT) {
            return Opening{nullptr, Attempt::NotOurs, error.what()};
        }
        return unusable(error.what());
    } catch (const std::exception& error) {
        return unusable(error.what());
    }
}

// <file>.corrupt-<UTC time>, with -2, -3 ... when one of that second is already there. Its WAL goes
// along (a new file must not replay it); the shared-memory index is only a cache.
std::optional<fs::path> moveAside(const fs::path& file, std::string& reason) {
    const std::string stem = file.string() + ".corrupt-" + base::formatUtc(base::unixNow(), "%Y%m%dT%H%M%SZ");
    fs::path aside = stem;
    std::error_code error;
    for (int n = 2; fs::exists(aside, error); ++n) {
        aside = stem + "-" + std::to_string(n);
    }
    fs::rename(file, aside, error);
    if (error) {
        reason = "cannot move it aside: " + error.message();
        return std::nullopt;
    }
    const fs::path wal = file.string() + "-wal";
    if (fs::exists(wal, error)) {
        fs::rename(wal, aside.string() + "-wal", error);
    }
    fs::remove(file.string() + "-shm", error);
    return aside;
}

OpenResult unavailable(const fs::path& file, const std::string& reason) {
    base::logWarning(base::LogArea::Library, "watch library unavailable: " + file.string() + ": " + reason);
    return OpenResult{nullptr, OpenOutcome::Unavailable,
                      "观看记录不可用，本次不记录：" + file.string() + "（" + reason + "）"};
}

}  // namespace

fs::path defaultLibraryFile() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    fs::path folder;
    if (dataHome != nullptr && fs::path(dataHome).is_absolute()) {
        folder = dataHome;
    } else {
        const char* home = std::getenv("HOME");
        folder = fs::path(home != nullptr ? home : "") / ".local" / "share";
    }
    return folder / "velmora" / "library.sqlite3";
}

OpenResult openLibrary(const fs::path& file) {
    std::error_code error;
    fs::create_directories(file.parent_path(), error);
    if (error) {
        return unavailable(file,
                           "cannot make the folder " + file.parent_path().string() + ": " + error.message());
    }
    const bool existed = fs::exists(file, error);
    // A folder, a FIFO or a device in its place is no library of ours, and must not be moved aside or
    // read (a FIFO would block the open for ever).
    if (existed && !fs::is_regular_file(file, error)) {
        return unavailable(file, "not a regular file");
    }

    Opening opening = tryOpen(file);
    if (opening.attempt == Attempt::Ready) {
        return OpenResult{std::make_unique<Library>(std::move(opening.db), file),
                          existed ? OpenOutcome::Opened : OpenOutcome::Created,
                          existed ? std::string() : "已新建观看记录 " + file.string()};
    }
    if (opening.attempt == Attempt::Unusable) {
        return unavailable(file, opening.reason);
    }

    std::string reason;
    const auto aside = moveAside(file, reason);
    if (!aside) {
        return unavailable(file, opening.reason + "; " + reason);
    }
    base::logWarning(base::LogArea::Library, "watch library " + file.string() + " unreadable (" +
                                                 opening.reason + "), moved to " + aside->string());
    Opening fresh = tryOpen(file);
    if (fresh.attempt != Attempt::Ready) {
        return unavailable(file, fresh.reason);
    }
    return OpenResult{std::make_unique<Library>(std::move(fresh.db), file), OpenOutcome::MovedAsideCorrupt,
                      "观看记录文件已损坏，已移到 " + aside->string() + "，新建了 " + file.string()};
}

}  // namespace velmora::library
