#include "library/Schema.h"

#include <array>
#include <string>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Transaction.h>

namespace velmora::library {
namespace {

// Step N brings version N to N + 1. Never edit a released step: add one.
// Texts are BLOBs so that every byte (GBK, control characters) is kept and compared exactly; `seq`
// orders records saved within the same second.
constexpr std::array kMigrations{
    R"sql(
CREATE TABLE episodes (
    title BLOB NOT NULL,
    episode BLOB NOT NULL,
    address BLOB NOT NULL,
    line INTEGER NOT NULL,
    position REAL NOT NULL,
    duration REAL NOT NULL,
    finished INTEGER NOT NULL,
    first_watched INTEGER NOT NULL,
    last_watched INTEGER NOT NULL,
    seq INTEGER NOT NULL,
    PRIMARY KEY (title, episode)
);
CREATE INDEX episodes_by_time ON episodes (last_watched DESC, seq DESC);
CREATE INDEX episodes_by_seq ON episodes (seq);
CREATE TABLE titles (
    title BLOB NOT NULL PRIMARY KEY,
    last_episode BLOB NOT NULL,
    last_watched INTEGER NOT NULL,
    seq INTEGER NOT NULL
);
CREATE INDEX titles_by_time ON titles (last_watched DESC, seq DESC);
)sql",
    // Where a title's opening ends and its ending starts, in seconds; either may be unset.
    R"sql(
CREATE TABLE title_marks (
    title BLOB NOT NULL PRIMARY KEY,
    opening_end REAL,
    ending_start REAL
);
)sql",
    // Followed titles, and the titles whose card the user removed from the home view. `seen_count`
    // is how many episodes the portal listed when the user last opened the title, `listed_count` how
    // many it listed at the last look (a check or an opening); more listed than seen is new. A hidden
    // card keeps the title's `seq` at hiding: a later save makes it larger, and the card is back.
    R"sql(
CREATE TABLE follows (
    title BLOB NOT NULL PRIMARY KEY,
    seen_count INTEGER NOT NULL,
    listed_count INTEGER NOT NULL,
    followed_at INTEGER NOT NULL,
    checked_at INTEGER NOT NULL,
    seq INTEGER NOT NULL
);
CREATE INDEX follows_by_seq ON follows (seq);
CREATE TABLE home_hidden (
    title BLOB NOT NULL PRIMARY KEY,
    title_seq INTEGER NOT NULL
);
)sql",
    // The portal a title came from (a rule's id); everything kept before there were several portals
    // came from the built-in one.
    R"sql(
ALTER TABLE episodes ADD COLUMN portal TEXT NOT NULL DEFAULT 'builtin';
ALTER TABLE titles ADD COLUMN portal TEXT NOT NULL DEFAULT 'builtin';
ALTER TABLE follows ADD COLUMN portal TEXT NOT NULL DEFAULT 'builtin';
)sql",
};

int pragmaInt(SQLite::Database& db, const char* query) {
    return db.execAndGet(query).getInt();
}

}  // namespace

int currentSchemaVersion() {
    return static_cast<int>(kMigrations.size());
}

SchemaState inspectSchema(SQLite::Database& db) {
    const int applicationId = pragmaInt(db, "PRAGMA application_id");
    const int version = pragmaInt(db, "PRAGMA user_version");
    const int objects = pragmaInt(db, "SELECT count(*) FROM sqlite_master");
    if (applicationId == 0 && version == 0 && objects == 0) {
        return SchemaState::Empty;
    }
    if (applicationId != kApplicationId) {
        return SchemaState::Foreign;
    }
    if (version > currentSchemaVersion()) {
        return SchemaState::Newer;
    }
    return SchemaState::Ours;
}

void migrateSchema(SQLite::Database& db) {
    // IMMEDIATE: a second program opening the same new file waits here and then finds it migrated.
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    const int version = pragmaInt(db, "PRAGMA user_version");
    if (version >= currentSchemaVersion()) {
        return;  // the other program did it; the rollback is a no-op
    }
    for (int step = version; step < currentSchemaVersion(); ++step) {
        db.exec(kMigrations.at(step));
    }
    db.exec("PRAGMA application_id = " + std::to_string(kApplicationId));
    db.exec("PRAGMA user_version = " + std::to_string(currentSchemaVersion()));
    transaction.commit();
}

}  // namespace velmora::library
