// Opening the library file: made on first use in WAL mode at the current schema, reopened as it is, a
// corrupt or foreign file moved aside, and an unusable folder or file reported as Unavailable.

#include "library/OpenLibrary.h"

#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TempFolder.h"

namespace velmora::library {
namespace {

namespace fs = std::filesystem;

// Puts one particular state on disk per case, such as no file, garbage, another program's
// database, an older or newer schema, or a path that cannot be written, then calls openLibrary and
// checks the outcome, the message and the library it returns. The helpers work below the library:
// they write and read raw bytes and list the siblings renamed aside, which tells a replaced file
// from one left alone. Where the stored form matters, a test drops its library first and then
// looks through a plain SQLite connection. Every case has its own TempFolder, so no file carries
// over.
void writeBytes(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    // Truncates whatever is already there. The unnamed stream is destroyed at the end of the
    // statement, so the bytes are flushed and the file closed before the caller opens it.
    std::ofstream(file, std::ios::binary) << bytes;
}

std::string readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // Stream buffer iterators skip nothing, so NULs and whitespace survive and the result can be
    // compared byte for byte. A file that cannot be opened reads as an empty string.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Matches by prefix only, so a name with a further suffix such as -2 is counted too, while
// library.sqlite3 itself is not. The parent folder must exist, or the directory iterator throws.
// The order of the result is unspecified, so callers index it only after checking that there is
// one entry.
std::vector<fs::path> movedAside(const fs::path& file) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(file.parent_path())) {
        if (entry.path().filename().string().starts_with("library.sqlite3.corrupt-"))
            found.push_back(entry.path());
    }
    return found;
}

TEST(OpenLibrary, MakesTheFolderAndAWalFileAtTheCurrentSchemaThenReopensIt) {
    test::TempFolder folder;
    const fs::path file = folder.libraryFile();
    // TempFolder only names this path and makes nothing under data, so the folder found later must
    // be openLibrary's work.
    ASSERT_FALSE(fs::exists(file.parent_path()));

    auto first = openLibrary(file);
    ASSERT_EQ(first.outcome, OpenOutcome::Created) << first.message;
    ASSERT_NE(first.library, nullptr);
    ASSERT_TRUE(first.library->save(PositionUpdate{"T", "E", "a", 1, 60, 600, false, 5}));
    // Releases the library so that the checks below read what was left on disk, not the state of a
    // live connection.
    first.library.reset();

    {
        // Opened read-only, which is SQLiteCpp's default, so looking at the file cannot change it.
        // The enclosing block closes this connection before the library is opened again.
        SQLite::Database raw(file.string());
        EXPECT_EQ(raw.execAndGet("PRAGMA journal_mode").getString(), "wal");
        EXPECT_EQ(raw.execAndGet("PRAGMA user_version").getInt(), 4);
        // The same number that makeVersionOneFile writes in decimal, 1449946450.
        EXPECT_EQ(raw.execAndGet("PRAGMA application_id").getInt(), 0x566C6D52);
    }

    auto second = openLibrary(file);
    ASSERT_EQ(second.outcome, OpenOutcome::Opened) << second.message;
    EXPECT_EQ(second.message, "");
    // An assertion rather than an expectation, because the next line indexes the first element.
    // The position of 60 saved through the first library must come back through the second.
    ASSERT_EQ(second.library->history().size(), 1u);
    EXPECT_DOUBLE_EQ(second.library->history()[0].position, 60);
    EXPECT_TRUE(movedAside(file).empty());
}

// A file that is not a database, or is another program's, is renamed <file>.corrupt-<UTC time> with its
// bytes untouched, and a new library is made in its place.
TEST(OpenLibrary, MovesACorruptOrForeignFileAsideAndMakesANewOne) {
    // The make member is a plain function pointer. Lambdas without captures convert to it, so each
    // one gets the path as its argument.
    struct Case {
        const char* name;
        void (*make)(const fs::path& file);
    };
    // Each row fails in its own way. The first is 5014 bytes with no SQLite header; the second is
    // only the 16 header bytes, where the explicit length keeps the final NUL. The third is a
    // valid database with a table of its own and no application id set. The last has no tables at
    // all, so the id 1234 alone must mark it as foreign.
    const Case cases[] = {
        {"garbage bytes",
         [](const fs::path& f) { writeBytes(f, std::string(5000, '\x5A') + "not a database"); }},
        {"a truncated SQLite header",
         [](const fs::path& f) { writeBytes(f, std::string("SQLite format 3\0", 16)); }},
        {"another program's database",
         [](const fs::path& f) {
             // SQLite creates a missing file but not its missing folder.
             fs::create_directories(f.parent_path());
             SQLite::Database other(f.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
             other.exec(
                 "CREATE TABLE bookmarks (url TEXT); INSERT INTO bookmarks VALUES ('https://x.example/')");
         }},
        {"a database with a foreign application id",
         [](const fs::path& f) {
             fs::create_directories(f.parent_path());
             SQLite::Database other(f.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
             other.exec("PRAGMA application_id = 1234");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder folder;
        const fs::path file = folder.libraryFile();
        c.make(file);
        // Taken before openLibrary runs, since afterwards this path holds the new library.
        const std::string original = readBytes(file);

        auto opened = openLibrary(file);
        ASSERT_EQ(opened.outcome, OpenOutcome::MovedAsideCorrupt) << opened.message;
        ASSERT_NE(opened.library, nullptr);
        const auto aside = movedAside(file);
        ASSERT_EQ(aside.size(), 1u);
        // regex_match must cover the whole name, so a collision suffix would fail here. None is
        // expected, as the folder is new and only one file has been moved.
        EXPECT_TRUE(std::regex_match(aside[0].filename().string(),
                                     std::regex(R"(library\.sqlite3\.corrupt-\d{8}T\d{6}Z)")))
            << aside[0];
        EXPECT_EQ(readBytes(aside[0]), original);
        // The message has to give the full path of the moved file, not just say that one was
        // moved.
        EXPECT_NE(opened.message.find(aside[0].string()), std::string::npos) << opened.message;
        // Shows that the replacement takes writes and is not merely open.
        EXPECT_TRUE(opened.library->save(PositionUpdate{"T", "E", "a", 0, 1, 2, false, 3}));
        opened.library.reset();

        // The replacement must be recognised as a library on the next open. The count stays at
        // one, so nothing is moved a second time.
        auto again = openLibrary(file);
        EXPECT_EQ(again.outcome, OpenOutcome::Opened) << again.message;
        EXPECT_EQ(movedAside(file).size(), 1u);
    }
}

// The names carry a time with a resolution of one second, so two moves in quick succession can
// want the same name. Losing either file would leave a count of one.
TEST(OpenLibrary, TwoCorruptFilesInOneSecondKeepBothAside) {
    test::TempFolder folder;
    const fs::path file = folder.libraryFile();
    writeBytes(file,
               "first garbage, long enough to be read as a header........................................");
    ASSERT_EQ(openLibrary(file).outcome, OpenOutcome::MovedAsideCorrupt);
    // By now the path holds the new library made by the call above. Overwriting it with garbage
    // forces a second move from the same path.
    writeBytes(file,
               "second garbage, long enough to be read as a header.......................................");
    ASSERT_EQ(openLibrary(file).outcome, OpenOutcome::MovedAsideCorrupt);
    // Either in the same second (the second with -2) or the next: two files either way.
    EXPECT_EQ(movedAside(file).size(), 2u);
}

// A folder that cannot be made: its parent is a regular file. This holds for root too, unlike
// permission bits.
TEST(OpenLibrary, AFolderThatCannotBeMadeIsUnavailableWithTheReason) {
    test::TempFolder folder;
    // The regular file takes the name of a parent folder, so data/velmora cannot be created
    // beneath it.
    writeBytes(folder.path() / "data", "a file where the data folder should be");
    const fs::path file = folder.path() / "data" / "velmora" / "library.sqlite3";

    const auto opened = openLibrary(file);
    EXPECT_EQ(opened.outcome, OpenOutcome::Unavailable);
    EXPECT_EQ(opened.library, nullptr);
    EXPECT_NE(opened.message.find(file.string()), std::string::npos) << opened.message;
    // This is the system's text for ENOTDIR, so the underlying reason must reach the message along
    // with the path.
    EXPECT_NE(opened.message.find("Not a directory"), std::string::npos) << opened.message;
    // The file in the way must keep its content: it is neither replaced nor cleared to make room
    // for the folder.
    EXPECT_EQ(readBytes(folder.path() / "data"), "a file where the data folder should be");
}

TEST(OpenLibrary, AReadOnlyFolderOrFileIsUnavailableWithTheReason) {
    if (geteuid() == 0)
        GTEST_SKIP() << "running as root: permission bits do not stop root's writes";
    // When fileExists is false, filePerms is never applied, which is why the first row can give
    // none.
    struct Case {
        const char* name;
        bool fileExists;
        fs::perms folderPerms, filePerms;
        const char* reason;
    };
    // In the first row the folder can be listed and entered but no file can be created in it. In
    // the second the folder stays fully writable, so the refusal comes from the file's own
    // permissions.
    const Case cases[] = {
        {"read-only folder, no file yet", false, fs::perms::owner_read | fs::perms::owner_exec,
         fs::perms::none, "unable to open database file"},
        {"read-only file", true, fs::perms::owner_all, fs::perms::owner_read, "read-only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder folder;
        const fs::path file = folder.libraryFile();
        if (c.fileExists) {
            // Makes a valid library and drops the result at once, so it is closed before its
            // permissions change.
            openLibrary(file);
            fs::permissions(file, c.filePerms);
        }
        // Needed for the row without a file, because setting permissions on a missing folder
        // throws. In the other row the folder already exists and this does nothing.
        fs::create_directories(file.parent_path());
        fs::permissions(file.parent_path(), c.folderPerms);

        const auto opened = openLibrary(file);
        // Restored straight after the call, ahead of the checks. TempFolder's destructor resets
        // only its top folder, and files inside a nested folder without write permission could not
        // be removed.
        fs::permissions(file.parent_path(), fs::perms::owner_all);
        EXPECT_EQ(opened.outcome, OpenOutcome::Unavailable);
        EXPECT_EQ(opened.library, nullptr);
        EXPECT_NE(opened.message.find(file.string()), std::string::npos) << opened.message;
        EXPECT_NE(opened.message.find(c.reason), std::string::npos) << opened.message;
        // A permission problem must not be taken for corruption, even where the folder would allow
        // a rename.
        EXPECT_TRUE(movedAside(file).empty());
    }
}

// A file of the first release: its schema as that release made it, with one record.
void makeVersionOneFile(const fs::path& file) {
    fs::create_directories(file.parent_path());
    SQLite::Database raw(file.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    // Also the starting point for the version two and three files, which add their tables on top,
    // so this schema must stay as it is when the current one changes. The blob keys hold the same
    // bytes as the title and episode strings in the tests. The application id marks the file as
    // the library's own, and user_version 1 is what calls for the upgrade.
    raw.exec(R"sql(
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
INSERT INTO episodes VALUES (X'C4E6CFAE', X'B5DA34BCAF', X'687474703A2F2F612F34', 2, 321.5, 1440, 0, 1000, 1100, 1);
INSERT INTO titles VALUES (X'C4E6CFAE', X'B5DA34BCAF', 1100, 1);
PRAGMA application_id = 1449946450;
PRAGMA user_version = 1;
)sql");
}

// An older file is brought to the current schema in place: its records stay and it gains the marks.
TEST(OpenLibrary, AVersionOneFileKeepsItsEpisodesAndGainsTitleMarks) {
    // These bytes are not valid UTF-8, so a lookup succeeds only if keys pass through as raw
    // bytes.
    const std::string title = "\xC4\xE6\xCF\xAE";        // 逆袭, as in the file
    const std::string episode = "\xB5\xDA\x34\xBC\xAF";  // 第4集
    test::TempFolder folder;
    const fs::path file = folder.libraryFile();
    makeVersionOneFile(file);

    auto opened = openLibrary(file);
    // An upgrade reports Opened, the same outcome as for a file already at the current schema.
    ASSERT_EQ(opened.outcome, OpenOutcome::Opened) << opened.message;
    ASSERT_NE(opened.library, nullptr);
    const auto record = opened.library->episode(title, episode);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->address, "http://a/4");
    EXPECT_EQ(record->line, 2);
    EXPECT_DOUBLE_EQ(record->position, 321.5);
    EXPECT_EQ(record->lastWatched, 1100);
    ASSERT_EQ(opened.library->recentTitles().size(), 1u);
    EXPECT_EQ(opened.library->recentTitles()[0].lastEpisode, episode);

    // Before a mark is set, the upgraded title has no opening end, which is an empty optional and
    // not zero.
    EXPECT_FALSE(opened.library->marks(title).openingEnd.has_value());
    ASSERT_TRUE(opened.library->setOpeningEnd(title, 88));
    EXPECT_EQ(opened.library->marks(title).openingEnd, 88.0);
    opened.library.reset();

    SQLite::Database raw(file.string());
    EXPECT_EQ(raw.execAndGet("PRAGMA user_version").getInt(), 4);
    EXPECT_EQ(raw.execAndGet("PRAGMA application_id").getInt(), 0x566C6D52);
    // Each column is listed as name, type, not-null flag and primary key position, so "title BLOB
    // 1 1" is a required column that is the key. The inner quotes are needed because notnull is
    // also an SQL keyword. Both marks must allow NULL, as either can be unset.
    EXPECT_EQ(
        raw.execAndGet("SELECT group_concat(name || ' ' || type || ' ' || \"notnull\" || ' ' || pk, ', ') "
                       "FROM pragma_table_info('title_marks')")
            .getString(),
        "title BLOB 1 1, opening_end REAL 0 0, ending_start REAL 0 0");
    EXPECT_EQ(raw.execAndGet("SELECT count(*) FROM episodes").getInt(), 1);
    EXPECT_TRUE(movedAside(file).empty());
}

// A file of the second release keeps its records and marks and gains the follows.
TEST(OpenLibrary, AVersionTwoFileKeepsItsRecordsAndGainsFollows) {
    const std::string title = "\xC4\xE6\xCF\xAE";
    test::TempFolder folder;
    const fs::path file = folder.libraryFile();
    makeVersionOneFile(file);
    {
        // Turns the version one file into a version two file by adding the marks table and raising
        // the number. The block closes this connection before openLibrary sees the file.
        SQLite::Database raw(file.string(), SQLite::OPEN_READWRITE);
        raw.exec(R"sql(
CREATE TABLE title_marks (title BLOB NOT NULL PRIMARY KEY, opening_end REAL, ending_start REAL);
INSERT INTO title_marks VALUES (X'C4E6CFAE', 88, NULL);
PRAGMA user_version = 2;
)sql");
    }
    auto opened = openLibrary(file);
    ASSERT_EQ(opened.outcome, OpenOutcome::Opened) << opened.message;
    EXPECT_DOUBLE_EQ(opened.library->episode(title, "\xB5\xDA\x34\xBC\xAF")->position, 321.5);
    // Unlike the version one test, this mark was already in the file, so the upgrade must keep the
    // existing table's rows.
    EXPECT_EQ(opened.library->marks(title).openingEnd, 88.0);
    ASSERT_EQ(opened.library->continueWatching().size(), 1u);
    // The upgrade adds room for follows but must not invent any from the watched titles.
    EXPECT_TRUE(opened.library->follows().empty());
    ASSERT_TRUE(opened.library->follow(title, 4));
    EXPECT_EQ(opened.library->followed(title)->seenCount, 4);
    opened.library.reset();
    SQLite::Database raw(file.string());
    EXPECT_EQ(raw.execAndGet("PRAGMA user_version").getInt(), 4);
    EXPECT_EQ(raw.execAndGet("SELECT count(*) FROM episodes").getInt(), 1);
    EXPECT_EQ(raw.execAndGet("SELECT count(*) FROM titles").getInt(), 1);
}

// A file of the third release keeps every record as the built-in portal's; records saved since keep
// their own portal.
TEST(OpenLibrary, AVersionThreeFileKeepsItsRecordsAsTheBuiltInPortals) {
    const std::string title = "\xC4\xE6\xCF\xAE";
    test::TempFolder folder;
    const fs::path file = folder.libraryFile();
    makeVersionOneFile(file);
    {
        SQLite::Database raw(file.string(), SQLite::OPEN_READWRITE);
        // None of these tables has a portal column, so every "builtin" read below has to come from
        // the upgrade. The follow is inserted here so that it is covered as well as the watched
        // records.
        raw.exec(R"sql(
CREATE TABLE title_marks (title BLOB NOT NULL PRIMARY KEY, opening_end REAL, ending_start REAL);
CREATE TABLE follows (title BLOB NOT NULL PRIMARY KEY, seen_count INTEGER NOT NULL,
    listed_count INTEGER NOT NULL, followed_at INTEGER NOT NULL, checked_at INTEGER NOT NULL,
    seq INTEGER NOT NULL);
CREATE TABLE home_hidden (title BLOB NOT NULL PRIMARY KEY, title_seq INTEGER NOT NULL);
INSERT INTO follows VALUES (X'C4E6CFAE', 4, 4, 1700000000, 0, 1);
PRAGMA user_version = 3;
)sql");
    }
    auto opened = openLibrary(file);
    ASSERT_EQ(opened.outcome, OpenOutcome::Opened) << opened.message;
    ASSERT_EQ(opened.library->history().size(), 1u);
    EXPECT_EQ(opened.library->history().front().portal, "builtin");
    EXPECT_EQ(opened.library->recentTitles().front().portal, "builtin");
    EXPECT_EQ(opened.library->followed(title)->portal, "builtin");
    ASSERT_EQ(opened.library->continueWatching().size(), 1u);
    EXPECT_EQ(opened.library->continueWatching().front().portal, "builtin");

    // Only the members named here are set; the rest keep their defaults.
    ASSERT_TRUE(
        opened.library->save({.title = "Other", .episode = "1", .address = "/a", .portal = "qingyou"}));
    ASSERT_TRUE(opened.library->follow("Other", 3, 0, "qingyou"));
    // The new record goes ahead of the upgraded one in both lists, and carries the portal it was
    // saved with.
    EXPECT_EQ(opened.library->history().front().portal, "qingyou");
    EXPECT_EQ(opened.library->recentTitles().front().portal, "qingyou");
    EXPECT_EQ(opened.library->followed("Other")->portal, "qingyou");
    // Checked again after the new saves, because adding a second portal must not relabel the
    // upgraded follow.
    EXPECT_EQ(opened.library->followed(title)->portal, "builtin");
}

// A file from a later release is ours: it is left alone, not moved aside.
TEST(OpenLibrary, AFileOfANewerSchemaIsLeftAloneAndUnavailable) {
    test::TempFolder folder;
    const fs::path file = folder.libraryFile();
    // Starts from a real library, so the version number is the only thing that differs when it is
    // opened again.
    ASSERT_EQ(openLibrary(file).outcome, OpenOutcome::Created);
    {
        SQLite::Database raw(file.string(), SQLite::OPEN_READWRITE);
        // Any number above the current 4 would serve; 99 leaves room for later schemas.
        raw.exec("PRAGMA user_version = 99");
    }
    const auto opened = openLibrary(file);
    EXPECT_EQ(opened.outcome, OpenOutcome::Unavailable);
    EXPECT_NE(opened.message.find("newer"), std::string::npos) << opened.message;
    EXPECT_TRUE(movedAside(file).empty());
}

// A folder or a FIFO where the file should be is told as such, and left alone (a FIFO would block
// the open for ever).
TEST(OpenLibrary, SomethingOtherThanAFileInItsPlaceIsUnavailable) {
    for (const bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "a FIFO" : "a folder");
        test::TempFolder folder;
        const fs::path file = folder.libraryFile();
        // The parent must exist first, as mkfifo does not create it. It also means the refusal is
        // about the entry itself and not a missing folder.
        fs::create_directories(file.parent_path());
        if (fifo) {
            // The owner may read and write the FIFO, so permissions cannot be the cause of the
            // refusal.
            ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
        } else {
            fs::create_directories(file);
        }
        const auto opened = openLibrary(file);
        EXPECT_EQ(opened.outcome, OpenOutcome::Unavailable);
        EXPECT_NE(opened.message.find("not a regular file"), std::string::npos) << opened.message;
        EXPECT_TRUE(movedAside(file).empty());
        // Looks at the entry's type without opening it, so it cannot block. It shows that a FIFO
        // is still a FIFO and that the folder has not become one.
        EXPECT_EQ(fs::is_fifo(file), fifo);
    }
}

}  // namespace
}  // namespace velmora::library
