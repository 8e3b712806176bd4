/*
 * Keeps watch records, title marks, follows and hidden home cards in SQLite. Each query or write
 * runs as a lambda inside guarded, which turns an exception into a fallback value and keeps its
 * reason; arguments out of range are turned away before that. Writes begin with an IMMEDIATE
 * transaction, so waiting for the lock happens in onBusy before anything is changed. Titles and
 * episode labels pass through bindBytes and columnBytes as raw bytes, and the column lists must
 * match the positions the read helpers use. The seq counters break ties between equal times and
 * also decide when a hidden title returns.
 */
#include "library/Library.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <thread>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <sqlite3.h>

#include "base/Log.h"
#include "base/UtcTime.h"

namespace velmora::library {
namespace {

// Texts go in as BLOBs: byte for byte, never reinterpreted as UTF-8. A zero-length BLOB needs a
// non-null pointer, or SQLite stores NULL.
void bindBytes(SQLite::Statement& statement, int index, std::string_view bytes) {
    // Static because bindNoCopy keeps only the pointer: a local variable would be gone by the time
    // the statement runs.
    static constexpr char kEmpty = 0;
    // The caller's bytes are not copied either, so they must stay alive and unchanged until the
    // statement has been executed.
    statement.bindNoCopy(index, bytes.empty() ? &kEmpty : bytes.data(), static_cast<int>(bytes.size()));
}

// The length comes from SQLite, so zero bytes inside a text survive. SQLite gives a null pointer
// for NULL and for a zero-length BLOB, and both become an empty string.
std::string columnBytes(const SQLite::Column& column) {
    const auto* data = static_cast<const char*>(column.getBlob());
    const int size = column.getBytes();
    return data != nullptr && size > 0 ? std::string(data, static_cast<std::size_t>(size)) : std::string();
}

// With a 64-bit size_t, SIZE_MAX cast directly would become -1; here it is capped at
// 9223372036854775807. A limit of 0 stays 0 and selects no rows.
std::int64_t sqlLimit(std::size_t limit) {
    constexpr auto kMax = static_cast<std::size_t>(std::numeric_limits<std::int64_t>::max());
    return static_cast<std::int64_t>(limit > kMax ? kMax : limit);
}

// Long enough for another program's or velmora-cli's write transaction to end; a save is milliseconds.
constexpr std::chrono::milliseconds kBusyTimeout{5000};
// Also bounds how late a waiting call notices stopWaiting_: about one poll. A full wait is at most
// 5000 / 5 = 1000 sleeps.
constexpr std::chrono::milliseconds kBusyPoll{5};

// A record written by an earlier release may hold any number; what the program reads is sane.
double storedSeconds(double value) {
    // Reading replaces a bad number by 0 instead of failing, so one odd row does not cost the
    // caller the whole list.
    return isSaneSeconds(value) && value > 0 ? value : 0;
}

// A save: the episode's row (its first time kept) and its title's last episode, both taking the next
// `seq` so that saves within one second keep their order.
constexpr const char* kUpsertEpisode = R"sql(
INSERT INTO episodes (title, episode, address, line, position, duration, finished, first_watched,
                      last_watched, seq, portal)
VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?8, (SELECT ifnull(max(seq), 0) + 1 FROM episodes), ?9)
ON CONFLICT (title, episode) DO UPDATE SET
    address = excluded.address, line = excluded.line, position = excluded.position,
    duration = excluded.duration, finished = excluded.finished, last_watched = excluded.last_watched,
    seq = excluded.seq, portal = excluded.portal
)sql";

// The subquery runs for an existing title too, and excluded.seq carries its result: with a highest
// seq of 7, the saved title gets 8 even if it already held the 7. kContinueWatching relies on this
// growth. The counter is separate from the one in episodes, so the two are not comparable.
constexpr const char* kUpsertTitle = R"sql(
INSERT INTO titles (title, last_episode, last_watched, seq, portal)
VALUES (?1, ?2, ?3, (SELECT ifnull(max(seq), 0) + 1 FROM titles), ?4)
ON CONFLICT (title) DO UPDATE SET
    last_episode = excluded.last_episode, last_watched = excluded.last_watched, seq = excluded.seq,
    portal = excluded.portal
)sql";

// A mark written keeps the title's other one: a new row leaves it NULL, an existing row keeps it.
constexpr const char* kUpsertOpeningEnd = R"sql(
INSERT INTO title_marks (title, opening_end) VALUES (?1, ?2)
ON CONFLICT (title) DO UPDATE SET opening_end = excluded.opening_end
)sql";

// Takes ?1 as title and ?2 as seconds, like kUpsertOpeningEnd, so that setMark can bind either
// statement.
constexpr const char* kUpsertEndingStart = R"sql(
INSERT INTO title_marks (title, ending_start) VALUES (?1, ?2)
ON CONFLICT (title) DO UPDATE SET ending_start = excluded.ending_start
)sql";

// NULL means that the mark is not set, which differs from a mark at 0 seconds.
std::optional<double> optionalSeconds(const SQLite::Column& column) {
    return column.isNull() ? std::nullopt : std::optional<double>(column.getDouble());
}

// The order is a contract with readEpisode, which reads by position. kContinueWatching repeats the
// same order with table prefixes, so a new column has to be added in all three places.
constexpr const char* kEpisodeColumns =
    "title, episode, address, line, position, duration, finished, first_watched, last_watched, portal";

// Needs a statement whose executeStep has just returned true. The byte columns are copied into the
// record, so it stays valid after the next step.
EpisodeRecord readEpisode(SQLite::Statement& statement) {
    EpisodeRecord record;
    record.title = columnBytes(statement.getColumn(0));
    record.episode = columnBytes(statement.getColumn(1));
    record.address = columnBytes(statement.getColumn(2));
    record.line = statement.getColumn(3).getInt();
    record.position = storedSeconds(statement.getColumn(4).getDouble());
    record.duration = storedSeconds(statement.getColumn(5).getDouble());
    record.finished = statement.getColumn(6).getInt() != 0;
    record.firstWatched = statement.getColumn(7).getInt64();
    record.lastWatched = statement.getColumn(8).getInt64();
    record.portal = statement.getColumn(9).getString();
    return record;
}

}  // namespace

// SQLite keeps the raw this pointer for its callback, so the object must stay at one address while
// the connection is open. The database must not be null, as its handle is used at once.
Library::Library(std::unique_ptr<SQLite::Database> database, std::filesystem::path file)
    : db_(std::move(database)), file_(std::move(file)) {
    // In place of SQLite's busy time-out, which no one can cut short.
    sqlite3_busy_handler(db_->getHandle(), &Library::onBusy, this);
}

// Defined here because the header only forward-declares SQLite::Database, and unique_ptr needs the
// complete type to delete it.
Library::~Library() = default;

// SQLite calls this while another connection holds the lock, attempts counting from 0 for each wait.
int Library::onBusy(void* self, int attempts) {
    auto* library = static_cast<Library*>(self);
    const auto now = std::chrono::steady_clock::now();
    // Attempt 0 starts a new wait, so each wait has the full time-out to itself instead of sharing
    // one with earlier waits.
    if (attempts == 0) {
        library->busySince_ = now;
    }
    // Returning 0 makes SQLite give up with a busy error, which reaches guarded as an exception.
    // The flag is atomic because another thread may set it while this one sleeps between attempts.
    if (library->stopWaiting_ || now - library->busySince_ >= kBusyTimeout) {
        return 0;
    }
    std::this_thread::sleep_for(kBusyPoll);
    return 1;
}

// Runs one statement family; a failure is logged with the file and turned into the fallback value.
template <typename Result, typename Body>
Result Library::guarded(const char* what, Result fallback, Body&& body) const {
    // Reset first, so the failure state describes this call and not an earlier one. Both fields
    // are mutable because const queries report failures too.
    lastFailure_.clear();
    damaged_ = false;
    try {
        // If the body throws before its commit, the Transaction's destructor rolls the changes
        // back during unwinding, before a handler below runs.
        return body();
    } catch (const SQLite::Exception& error) {
        // The low byte is the primary code of an extended one: SQLITE_CORRUPT_VTAB is 267, and 267
        // & 0xff is 11, SQLITE_CORRUPT. Without the mask such variants would not count as damage.
        const int code = error.getErrorCode() & 0xff;
        damaged_ = code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
        lastFailure_ = error.what();
    } catch (const std::exception& error) {
        // An error from outside SQLite, such as a failed allocation, leaves damaged_ false.
        lastFailure_ = error.what();
    }
    base::logWarning(base::LogArea::Library,
                     std::string(what) + " failed on " + file_.string() + ": " + lastFailure_);
    return fallback;
}

// Sets the same state as guarded does, so lastFailure explains a refusal as well. It returns false
// so that callers can return its result directly.
bool Library::refuse(const std::string& why) const {
    lastFailure_ = why;
    damaged_ = false;
    base::logWarning(base::LogArea::Library, why + " for " + file_.string());
    return false;
}

bool Library::save(const PositionUpdate& update) {
    if (update.line < 0 || update.line >= kLineCount) {
        return refuse("save refused: line " + std::to_string(update.line));
    }
    if (!isSaneSeconds(update.position) || !isSaneSeconds(update.duration)) {
        return refuse("save refused: position " + std::to_string(update.position) + " s of " +
                      std::to_string(update.duration) + " s");
    }
    return guarded("save", false, [&] {
        // A time of 0 or less means now. It is read once, so the episode's row and the title's row
        // carry the same time.
        const std::int64_t at = update.at > 0 ? update.at : base::unixNow();
        // A negative number that passed the check above is stored as 0, and isFinished sees the
        // adjusted values too.
        const double position = std::max(update.position, 0.0);
        const double duration = std::max(update.duration, 0.0);
        // Covers both upserts: a title never points to a last episode whose row failed to be
        // written.
        SQLite::Transaction transaction(*db_, SQLite::TransactionBehavior::IMMEDIATE);
        SQLite::Statement episode(*db_, kUpsertEpisode);
        bindBytes(episode, 1, update.title);
        bindBytes(episode, 2, update.episode);
        bindBytes(episode, 3, update.address);
        episode.bind(4, update.line);
        episode.bind(5, position);
        episode.bind(6, duration);
        episode.bind(7, isFinished(position, duration, update.ended) ? 1 : 0);
        // Parameter 8 fills both first_watched and last_watched in a new row, but the update part
        // takes only last_watched. Saved at 100 and again at 250, an episode keeps 100 as its
        // first time and has 250 as its last.
        episode.bind(8, static_cast<int64_t>(at));
        episode.bind(9, update.portal);
        episode.exec();
        SQLite::Statement title(*db_, kUpsertTitle);
        bindBytes(title, 1, update.title);
        bindBytes(title, 2, update.episode);
        title.bind(3, static_cast<int64_t>(at));
        title.bind(4, update.portal);
        title.exec();
        // Leaving the scope without this call would roll back both rows.
        transaction.commit();
        return true;
    });
}

std::optional<EpisodeRecord> Library::episode(std::string_view title, std::string_view episode) const {
    // The return type is spelled out because the lambda returns both nullopt and a record, from
    // which no single type can be deduced.
    return guarded("episode", std::optional<EpisodeRecord>(), [&]() -> std::optional<EpisodeRecord> {
        SQLite::Statement query(*db_, std::string("SELECT ") + kEpisodeColumns +
                                          " FROM episodes WHERE title = ?1 AND episode = ?2");
        bindBytes(query, 1, title);
        bindBytes(query, 2, episode);
        if (!query.executeStep()) {
            return std::nullopt;
        }
        return readEpisode(query);
    });
}

std::vector<EpisodeRecord> Library::history(std::size_t limit) const {
    return guarded("history", std::vector<EpisodeRecord>(), [&] {
        // Two saves at time 500 with seq 11 and 12 come back with 12 first; the time alone would
        // leave their order open.
        SQLite::Statement query(*db_, std::string("SELECT ") + kEpisodeColumns +
                                          " FROM episodes ORDER BY last_watched DESC, seq DESC LIMIT ?1");
        query.bind(1, static_cast<int64_t>(sqlLimit(limit)));
        std::vector<EpisodeRecord> records;
        while (query.executeStep()) {
            records.push_back(readEpisode(query));
        }
        return records;
    });
}

// Reads titles, which holds one row per title, so no grouping of episodes is needed. The selected
// columns follow the field order of TitleRecord.
std::vector<TitleRecord> Library::recentTitles(std::size_t limit) const {
    return guarded("recentTitles", std::vector<TitleRecord>(), [&] {
        SQLite::Statement query(*db_,
                                "SELECT title, last_episode, last_watched, portal FROM titles "
                                "ORDER BY last_watched DESC, seq DESC LIMIT ?1");
        query.bind(1, static_cast<int64_t>(sqlLimit(limit)));
        std::vector<TitleRecord> records;
        while (query.executeStep()) {
            records.push_back(TitleRecord{columnBytes(query.getColumn(0)), columnBytes(query.getColumn(1)),
                                          query.getColumn(2).getInt64(), query.getColumn(3).getString()});
        }
        return records;
    });
}

std::vector<std::string> Library::watchedEpisodes(std::string_view title) const {
    return guarded("watchedEpisodes", std::vector<std::string>(), [&] {
        // Labels are BLOBs and compare byte by byte, not as numbers: "10" comes before "2".
        SQLite::Statement query(*db_, "SELECT episode FROM episodes WHERE title = ?1 ORDER BY episode");
        bindBytes(query, 1, title);
        std::vector<std::string> labels;
        while (query.executeStep()) {
            labels.push_back(columnBytes(query.getColumn(0)));
        }
        return labels;
    });
}

// secure_delete (set at open) overwrites the cleared rows; the checkpoint then drops the WAL's copies.
bool Library::clearAll() {
    return guarded("clearAll", false, [&] {
        SQLite::Transaction transaction(*db_, SQLite::TransactionBehavior::IMMEDIATE);
        db_->exec("DELETE FROM episodes");
        db_->exec("DELETE FROM titles");
        db_->exec("DELETE FROM title_marks");
        db_->exec("DELETE FROM follows");
        db_->exec("DELETE FROM home_hidden");
        transaction.commit();
        // Runs after the commit because SQLite cannot checkpoint inside the connection's own write
        // transaction. tryExec returns an error code instead of throwing, so a checkpoint held up
        // by another connection does not turn the committed deletion into a failure.
        db_->tryExec("PRAGMA wal_checkpoint(TRUNCATE)");
        return true;
    });
}

// Returns true for an unknown title as well: nothing to delete is not a failure.
bool Library::clearTitle(std::string_view title) {
    return guarded("clearTitle", false, [&] {
        SQLite::Transaction transaction(*db_, SQLite::TransactionBehavior::IMMEDIATE);
        // The home_hidden row must go together with the titles row. If a title hidden at seq 9
        // came back as a new row with seq 4, a leftover title_seq of 9 would keep it off the home
        // view.
        for (const char* sql :
             {"DELETE FROM episodes WHERE title = ?1", "DELETE FROM titles WHERE title = ?1",
              "DELETE FROM title_marks WHERE title = ?1", "DELETE FROM follows WHERE title = ?1",
              "DELETE FROM home_hidden WHERE title = ?1"}) {
            SQLite::Statement statement(*db_, sql);
            bindBytes(statement, 1, title);
            statement.exec();
        }
        transaction.commit();
        db_->tryExec("PRAGMA wal_checkpoint(TRUNCATE)");
        return true;
    });
}

TitleMarks Library::marks(std::string_view title) const {
    return guarded("marks", TitleMarks(), [&] {
        SQLite::Statement query(*db_, "SELECT opening_end, ending_start FROM title_marks WHERE title = ?1");
        bindBytes(query, 1, title);
        TitleMarks marks;
        // No row and a row with two NULLs give the same answer: both marks empty.
        if (query.executeStep()) {
            marks.openingEnd = optionalSeconds(query.getColumn(0));
            marks.endingStart = optionalSeconds(query.getColumn(1));
        }
        return marks;
    });
}

bool Library::setOpeningEnd(std::string_view title, double seconds) {
    return setMark("setOpeningEnd", kUpsertOpeningEnd, title, seconds);
}

bool Library::setEndingStart(std::string_view title, double seconds) {
    return setMark("setEndingStart", kUpsertEndingStart, title, seconds);
}

// The upsert chosen by the caller decides which mark is written; what only names the call in the
// log and in lastFailure.
bool Library::setMark(const char* what, const char* upsert, std::string_view title, double seconds) {
    // Zero is accepted and stored as a real mark, not as an unset one.
    if (!isSaneSeconds(seconds) || seconds < 0) {
        return refuse(std::string(what) + " refused: " + std::to_string(seconds) + " s");
    }
    return guarded(what, false, [&] {
        SQLite::Transaction transaction(*db_, SQLite::TransactionBehavior::IMMEDIATE);
        SQLite::Statement statement(*db_, upsert);
        bindBytes(statement, 1, title);
        statement.bind(2, seconds);
        statement.exec();
        transaction.commit();
        return true;
    });
}

// Deletes the row, so both marks go at once, and returns true even if there was none.
bool Library::clearMarks(std::string_view title) {
    return guarded("clearMarks", false, [&] {
        SQLite::Transaction transaction(*db_, SQLite::TransactionBehavior::IMMEDIATE);
        SQLite::Statement statement(*db_, "DELETE FROM title_marks WHERE title = ?1");
        bindBytes(statement, 1, title);
        statement.exec();
        transaction.commit();
        return true;
    });
}

namespace {

// Joining on last_episode gives at most one row per title, and finished episodes are not filtered
// out. A title hidden at seq 7 stays out while its seq is 7; its next save gives it 8 or more, and
// the card returns without the home_hidden row being touched.
constexpr const char* kContinueWatching = R"sql(
SELECT e.title, e.episode, e.address, e.line, e.position, e.duration, e.finished, e.first_watched,
       e.last_watched, e.portal
FROM titles t
JOIN episodes e ON e.title = t.title AND e.episode = t.last_episode
LEFT JOIN home_hidden h ON h.title = t.title
WHERE h.title IS NULL OR t.seq > h.title_seq
ORDER BY t.last_watched DESC, t.seq DESC LIMIT ?1
)sql";

// Copies the title's current seq, so a title without a row in titles inserts nothing. Hiding again
// refreshes the stored seq. The WHERE clause also keeps SQLite from parsing ON CONFLICT as part of
// a join.
constexpr const char* kHideFromHome = R"sql(
INSERT INTO home_hidden (title, title_seq) SELECT title, seq FROM titles WHERE title = ?1
ON CONFLICT (title) DO UPDATE SET title_seq = excluded.title_seq
)sql";

// A seen count of 12 starts with 12 listed as well, while a negative one is stored as it is with 0
// listed. checked_at starts at 0 until setListedCount fills it. A repeated follow changes nothing,
// so the title also keeps its place in the list.
constexpr const char* kFollow = R"sql(
INSERT INTO follows (title, seen_count, listed_count, followed_at, checked_at, seq, portal)
VALUES (?1, ?2, max(?2, 0), ?3, 0, (SELECT ifnull(max(seq), 0) + 1 FROM follows), ?4)
ON CONFLICT (title) DO NOTHING
)sql";

// The order must match the positions in readFollow, which in turn fill FollowRecord field by
// field.
constexpr const char* kFollowColumns = "title, seen_count, listed_count, followed_at, checked_at, portal";

FollowRecord readFollow(SQLite::Statement& statement) {
    return FollowRecord{columnBytes(statement.getColumn(0)), statement.getColumn(1).getInt(),
                        statement.getColumn(2).getInt(),     statement.getColumn(3).getInt64(),
                        statement.getColumn(4).getInt64(),   statement.getColumn(5).getString()};
}

// Both ends are allowed. The unknown count is not covered here; follow admits it separately.
bool countAllowed(int count) {
    return count >= 0 && count <= kMaxEpisodeCount;
}

}  // namespace

std::vector<EpisodeRecord> Library::titleEpisodes(std::string_view title) const {
    return guarded("titleEpisodes", std::vector<EpisodeRecord>(), [&] {
        // Same filter and byte order as watchedEpisodes, but with whole records.
        SQLite::Statement query(*db_, std::string("SELECT ") + kEpisodeColumns +
                                          " FROM episodes WHERE title = ?1 ORDER BY episode");
        bindBytes(query, 1, title);
        std::vector<EpisodeRecord> records;
        while (query.executeStep()) {
            records.push_back(readEpisode(query));
        }
        return records;
    });
}

std::vector<EpisodeRecord> Library::continueWatching(std::size_t limit) const {
    return guarded("continueWatching", std::vector<EpisodeRecord>(), [&] {
        SQLite::Statement query(*db_, kContinueWatching);
        query.bind(1, static_cast<int64_t>(sqlLimit(limit)));
        std::vector<EpisodeRecord> records;
        while (query.executeStep()) {
            records.push_back(readEpisode(query));
        }
        return records;
    });
}

bool Library::hideFromHome(std::string_view title) {
    return guarded("hideFromHome", false, [&] {
        SQLite::Transaction transaction(*db_, SQLite::TransactionBehavior::IMMEDIATE);
        SQLite::Statement statement(*db_, kHideFromHome);
        bindBytes(statement, 1, title);
        // The number of rows written: 0 when the title has no entry in titles, which makes the
        // call return false without a logged failure.
        const int changed = statement.exec();
        transaction.commit();
        return changed > 0;
    });
}

bool Library::follow(std::string_view title, int seenCount, std::int64_t at, const std::string& portal) {
    if (seenCount != kUnknownCount && !countAllowed(seenCount)) {
        base::logWarning(base::LogArea::Library,
                         "follow refused: " + std::to_string(seenCount) + " episodes for " + file_.string());
        return false;
    }
    return guarded("follow", false, [&] {
        SQLite::Transaction transaction(*db_, SQLite::TransactionBehavior::IMMEDIATE);
        SQLite::Statement statement(*db_, kFollow);
        bindBytes(statement, 1, title);
        statement.bind(2, seenCount);
        statement.bind(3, static_cast<int64_t>(at > 0 ? at : base::unixNow()));
        statement.bind(4, portal);
        // The row count is not used, because an existing follow yields 0 and still counts as
        // success.
        statement.exec();
        transaction.commit();
        return true;
    });
}

bool Library::unfollow(std::string_view title) {
    return guarded("unfollow", false, [&] {
        SQLite::Transaction transaction(*db_, SQLite::TransactionBehavior::IMMEDIATE);
        SQLite::Statement statement(*db_, "DELETE FROM follows WHERE title = ?1");
        bindBytes(statement, 1, title);
        // A title that was not followed gives 0 rows and so false, with lastFailure left empty.
        const int changed = statement.exec();
        transaction.commit();
        return changed > 0;
    });
}

std::optional<FollowRecord> Library::followed(std::string_view title) const {
    return guarded("followed", std::optional<FollowRecord>(), [&]() -> std::optional<FollowRecord> {
        SQLite::Statement query(*db_,
                                std::string("SELECT ") + kFollowColumns + " FROM follows WHERE title = ?1");
        bindBytes(query, 1, title);
        if (!query.executeStep()) {
            return std::nullopt;
        }
        return readFollow(query);
    });
}

std::vector<FollowRecord> Library::follows(std::size_t limit) const {
    return guarded("follows", std::vector<FollowRecord>(), [&] {
        // Sorted by seq alone, so a time passed to follow does not affect the order.
        SQLite::Statement query(
            *db_, std::string("SELECT ") + kFollowColumns + " FROM follows ORDER BY seq DESC LIMIT ?1");
        query.bind(1, static_cast<int64_t>(sqlLimit(limit)));
        std::vector<FollowRecord> records;
        while (query.executeStep()) {
            records.push_back(readFollow(query));
        }
        return records;
    });
}

bool Library::setSeenCount(std::string_view title, int count) {
    if (!countAllowed(count)) {
        base::logWarning(base::LogArea::Library, "setSeenCount refused: " + std::to_string(count) +
                                                     " episodes for " + file_.string());
        return false;
    }
    return guarded("setSeenCount", false, [&] {
        SQLite::Transaction transaction(*db_, SQLite::TransactionBehavior::IMMEDIATE);
        // Seen and listed become equal, so no difference between them remains; checked_at stays as
        // it was.
        SQLite::Statement statement(*db_,
                                    "UPDATE follows SET seen_count = ?2, listed_count = ?2 WHERE title = ?1");
        bindBytes(statement, 1, title);
        statement.bind(2, count);
        // SQLite counts matched rows even when the values stay the same, so 0 means that the title
        // is not followed.
        const int changed = statement.exec();
        transaction.commit();
        return changed > 0;
    });
}

bool Library::setListedCount(std::string_view title, int count, std::int64_t at) {
    if (!countAllowed(count)) {
        base::logWarning(base::LogArea::Library, "setListedCount refused: " + std::to_string(count) +
                                                     " episodes for " + file_.string());
        return false;
    }
    return guarded("setListedCount", false, [&] {
        SQLite::Transaction transaction(*db_, SQLite::TransactionBehavior::IMMEDIATE);
        // The CASE sees the row as it was before the update. With 10 seen, a count of 12 gives 12
        // listed and 10 still seen; with a negative seen count, both become 12.
        SQLite::Statement statement(*db_,
                                    "UPDATE follows SET listed_count = ?2, checked_at = ?3, "
                                    "seen_count = CASE WHEN seen_count < 0 THEN ?2 ELSE seen_count END "
                                    "WHERE title = ?1");
        bindBytes(statement, 1, title);
        statement.bind(2, count);
        statement.bind(3, static_cast<int64_t>(at > 0 ? at : base::unixNow()));
        const int changed = statement.exec();
        transaction.commit();
        return changed > 0;
    });
}

}  // namespace velmora::library
