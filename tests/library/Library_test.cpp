// The library's records: what save keeps, how it is read back, the order, clearing, and texts of any
// bytes kept exactly.

#include "library/Library.h"

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

#include "DamagedLibrary.h"
#include "TempFolder.h"
#include "library/OpenLibrary.h"

namespace velmora::library {
namespace {

// Checks the library against real SQLite files, writing through its public calls and reading the
// result back through them. Most tests use this fixture, which gives each test a fresh folder and
// a newly created library, so no test sees another's rows. Where an empty answer could hide a
// leftover row, a test counts the table's rows over a second connection instead. The path and
// damage tests stand outside the fixture, because one needs no library and the other must open a
// file that was damaged first.
class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Created, rather than Opened, proves that the file did not exist before. A fatal failure
        // here makes GoogleTest skip the test body, so the tests can use the pointer without
        // checking it.
        auto opened = openLibrary(folder.libraryFile());
        ASSERT_EQ(opened.outcome, OpenOutcome::Created) << opened.message;
        library = std::move(opened.library);
    }

    // Rows of a table, read on a connection of the test's own.
    int rowCount(const std::string& table) const {
        // SQLiteCpp opens read-only by default, so counting cannot change the file, and it sees
        // only what the library has committed. A table name cannot be bound as a parameter and is
        // joined into the SQL, so pass only fixed names.
        SQLite::Database raw(folder.libraryFile().string());
        return raw.execAndGet("SELECT count(*) FROM " + table).getInt();
    }

    // Members are destroyed in reverse order, so with the folder declared first the library closes
    // its file before the folder object ends. Keep this order.
    test::TempFolder folder;
    std::unique_ptr<Library> library;
};

// Builds an ordinary, unended save so that a test names only what it is about. With the duration
// fixed at 1800, the last 5 % starts at 1710, so the small positions used below never count as
// finished.
PositionUpdate update(std::string title, std::string episode, double position, std::int64_t at) {
    return PositionUpdate{
        std::move(title), std::move(episode), "https://a.example/v/" + episode, 2, position, 1800, false, at};
}

TEST_F(LibraryTest, SaveKeepsEveryFieldAndUpdatesInPlace) {
    ASSERT_TRUE(library->save(PositionUpdate{"T", "E4", "addr-1", 3, 120.5, 1500.25, false, 1000}));
    // Same title and episode as the save before, with every other field but the duration and the
    // ended flag changed. The pair is the key, so this must replace the values in the one row.
    ASSERT_TRUE(library->save(PositionUpdate{"T", "E4", "addr-2", 5, 754.0, 1500.25, false, 1300}));

    const auto record = library->episode("T", "E4");
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->title, "T");
    EXPECT_EQ(record->episode, "E4");
    EXPECT_EQ(record->address, "addr-2");
    EXPECT_EQ(record->line, 5);
    EXPECT_DOUBLE_EQ(record->position, 754.0);
    EXPECT_DOUBLE_EQ(record->duration, 1500.25);
    EXPECT_FALSE(record->finished);
    // The time of the first save survives the update, and only lastWatched moves on to 1300.
    EXPECT_EQ(record->firstWatched, 1000);
    EXPECT_EQ(record->lastWatched, 1300);
    EXPECT_EQ(library->history().size(), 1u);
    EXPECT_FALSE(library->episode("T", "E5").has_value());
    // Titles match by exact case, so "t" does not find "T".
    EXPECT_FALSE(library->episode("t", "E4").has_value());
}

// Finished: the video ended, or it stopped in the last 5 % of a known duration.
TEST_F(LibraryTest, FinishedAtTheEndAndInTheLastFivePercent) {
    struct Case {
        const char* name;
        double position, duration;
        bool ended, finished;
    };
    // The limit is inclusive: for a duration of 1000 the last 5 % starts at 950, so 950 is
    // finished and 949.9 is not. A duration of 0 means unknown; no position can then finish the
    // episode, not even 5000, and only the ended flag does. A position past the duration or below
    // zero is still accepted by save.
    const Case cases[] = {
        {"ended at the start", 0, 1000, true, true},
        {"ended, duration unknown", 30, 0, true, true},
        {"just before the last 5 %", 949.9, 1000, false, false},
        {"at the start of the last 5 %", 950, 1000, false, true},
        {"at the very end", 1000, 1000, false, true},
        {"halfway", 500, 1000, false, false},
        {"duration unknown", 5000, 0, false, false},
        {"position past the duration", 1200, 1000, false, true},
        {"negative position", -5, 1000, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case's name doubles as the episode label, so each case writes a row of its own and
        // cannot inherit the finished state of the one before.
        ASSERT_TRUE(library->save(PositionUpdate{"F", c.name, "a", 0, c.position, c.duration, c.ended, 10}));
        const auto record = library->episode("F", c.name);
        ASSERT_TRUE(record.has_value());
        EXPECT_EQ(record->finished, c.finished);
    }
    // A finished episode watched again from the start is no longer finished.
    ASSERT_TRUE(library->save(PositionUpdate{"F", "halfway", "a", 0, 990, 1000, false, 11}));
    // The save at 990 of 1000 had put this episode in the last 5 %. This one at 12 shows that
    // finished is worked out anew by each save and does not stick once set.
    ASSERT_TRUE(library->save(PositionUpdate{"F", "halfway", "a", 0, 12, 1000, false, 12}));
    EXPECT_FALSE(library->episode("F", "halfway")->finished);
}

TEST_F(LibraryTest, HistoryAndRecentTitlesAreMostRecentFirst) {
    ASSERT_TRUE(library->save(update("A", "1", 10, 100)));
    ASSERT_TRUE(library->save(update("B", "1", 10, 200)));
    ASSERT_TRUE(library->save(update("A", "2", 10, 300)));
    ASSERT_TRUE(library->save(update("C", "9", 10, 300)));  // same second: the later save comes first
    // B/1 is already there, so this moves it to the front instead of adding a row: five saves
    // leave four records.
    ASSERT_TRUE(library->save(update("B", "1", 20, 400)));

    std::vector<std::string> order;
    for (const auto& record : library->history())
        order.push_back(record.title + "/" + record.episode);
    // By time the records run 400, 300, 300, 100. The tie at 300 goes to C/9, which was saved
    // after A/2.
    EXPECT_EQ(order, (std::vector<std::string>{"B/1", "C/9", "A/2", "A/1"}));
    ASSERT_EQ(library->history(2).size(), 2u);
    EXPECT_EQ(library->history(2)[1].episode, "9");

    const auto titles = library->recentTitles();
    ASSERT_EQ(titles.size(), 3u);
    EXPECT_EQ(titles[0].title, "B");
    // A title carries the label and time of its latest save: A was saved at 100 and again at 300,
    // so below it shows episode 2 and 300.
    EXPECT_EQ(titles[0].lastEpisode, "1");
    EXPECT_EQ(titles[0].lastWatched, 400);
    EXPECT_EQ(titles[1].title, "C");
    EXPECT_EQ(titles[2].title, "A");
    EXPECT_EQ(titles[2].lastEpisode, "2");
    EXPECT_EQ(titles[2].lastWatched, 300);
    EXPECT_EQ(library->recentTitles(1).size(), 1u);
    // A limit of 0 means no titles; it is not a way to ask for all of them.
    EXPECT_TRUE(library->recentTitles(0).empty());

    // Here the episode watched first comes first, the reverse of the order history gives. A title
    // without records yields an empty list.
    EXPECT_EQ(library->watchedEpisodes("A"), (std::vector<std::string>{"1", "2"}));
    EXPECT_TRUE(library->watchedEpisodes("D").empty());
}

TEST_F(LibraryTest, ClearTitleRemovesOnlyThatTitleAndClearAllEverything) {
    ASSERT_TRUE(library->save(update("A", "1", 10, 100)));
    ASSERT_TRUE(library->save(update("A", "2", 10, 110)));
    ASSERT_TRUE(library->save(update("B", "1", 10, 120)));

    ASSERT_TRUE(library->clearTitle("A"));
    EXPECT_TRUE(library->watchedEpisodes("A").empty());
    ASSERT_EQ(library->recentTitles().size(), 1u);
    EXPECT_EQ(library->recentTitles()[0].title, "B");
    ASSERT_EQ(library->history().size(), 1u);
    // Clearing a title that has nothing stored counts as success, so callers need not check first.
    // Compare unfollow, which returns false when there was nothing to remove.
    EXPECT_TRUE(library->clearTitle("no such title"));

    ASSERT_TRUE(library->clearAll());
    EXPECT_TRUE(library->history().empty());
    EXPECT_TRUE(library->recentTitles().empty());
}

// Titles and labels are bytes as the program holds them: GBK, long, control characters, quotes, SQL.
TEST_F(LibraryTest, TextsOfAnyBytesAreStoredAndReadBackExactly) {
    struct Case {
        const char* name;
        std::string title, episode;
    };
    // The GBK label is split into three literals because a hex escape takes in every hex digit
    // that follows: written in one piece, the "4" would become part of the escape before it.
    const Case cases[] = {
        {"GBK", "\xC4\xE6\xCF\xAE",
         "\xB5\xDA"
         "4"
         "\xBC\xAF"},  // 逆袭 / 第4集
        {"invalid UTF-8", "\xFF\xFE\x80", "\xC0\xAF"},
        {"10 kB", std::string(10240, '\xB0'), std::string(10000, 'x') + "\xA1"},
        {"control characters", "a\x01\x1F\x7F\tb\r\nc", "\x1B[31m"},
        {"quotes and SQL", "it's \"x\" `y`", "'); DROP TABLE episodes; --"},
        {"empty label", "only a title", ""},
    };
    // The time grows with each case, so the title just saved is the most recent one and
    // recentTitles(1) must return it.
    std::int64_t at = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string address = "https://h.example/?v=" + c.episode;
        ASSERT_TRUE(library->save(PositionUpdate{c.title, c.episode, address, 1, 7, 60, false, at++}));
        const auto record = library->episode(c.title, c.episode);
        ASSERT_TRUE(record.has_value());
        EXPECT_EQ(record->title, c.title);
        EXPECT_EQ(record->episode, c.episode);
        EXPECT_EQ(record->address, address);
        EXPECT_EQ(library->watchedEpisodes(c.title), std::vector<std::string>{c.episode});
        ASSERT_FALSE(library->recentTitles(1).empty());
        EXPECT_EQ(library->recentTitles(1)[0].title, c.title);
        EXPECT_EQ(library->recentTitles(1)[0].lastEpisode, c.episode);
    }
    // Bytes that differ only where a text comparison might fold them stay apart.
    EXPECT_EQ(library->history().size(), 6u);
    // The first two bytes of the stored GBK title are a title of their own, and that one was never
    // saved.
    EXPECT_FALSE(library->episode("\xC4\xE6", "").has_value());
    // The quotes in this title must be matched as data. Exactly one of the six records goes, which
    // leaves five.
    ASSERT_TRUE(library->clearTitle("it's \"x\" `y`"));
    EXPECT_EQ(library->history().size(), 5u);
}

TEST_F(LibraryTest, SaveRefusesALineOutsideTheSeven) {
    // Valid lines run from 0 to 6. The values tried are the nearest one beyond each end, 7 and -1,
    // and then 6 as the highest that must still be accepted.
    EXPECT_FALSE(library->save(PositionUpdate{"T", "E", "a", 7, 1, 2, false, 1}));
    EXPECT_FALSE(library->save(PositionUpdate{"T", "E", "a", -1, 1, 2, false, 1}));
    EXPECT_TRUE(library->save(PositionUpdate{"T", "E", "a", 6, 1, 2, false, 1}));
    EXPECT_EQ(library->history().size(), 1u);
}

// An empty optional stands for a mark that was never set, which differs from a mark at 0 seconds.
// The comparison is exact, with no tolerance, as a stored double must come back unchanged.
void expectMarks(const TitleMarks& marks, std::optional<double> openingEnd,
                 std::optional<double> endingStart) {
    EXPECT_EQ(marks.openingEnd, openingEnd);
    EXPECT_EQ(marks.endingStart, endingStart);
}

// Each mark is written on its own: setting one keeps the other, and a title's marks are its own.
TEST_F(LibraryTest, MarksAreSetOneAtATimeAndCleared) {
    // Asking for the marks of an unknown title gives two empty marks.
    expectMarks(library->marks("T"), std::nullopt, std::nullopt);

    ASSERT_TRUE(library->setOpeningEnd("T", 90.5));
    expectMarks(library->marks("T"), 90.5, std::nullopt);
    ASSERT_TRUE(library->setEndingStart("T", 1320.25));
    expectMarks(library->marks("T"), 90.5, 1320.25);
    ASSERT_TRUE(library->setOpeningEnd("T", 85));
    expectMarks(library->marks("T"), 85.0, 1320.25);
    // Zero is a valid mark and must read back as 0.0, not as unset.
    ASSERT_TRUE(library->setEndingStart("U", 0));
    expectMarks(library->marks("U"), std::nullopt, 0.0);
    expectMarks(library->marks("T"), 85.0, 1320.25);

    ASSERT_TRUE(library->clearMarks("T"));
    expectMarks(library->marks("T"), std::nullopt, std::nullopt);
    expectMarks(library->marks("U"), std::nullopt, 0.0);
    EXPECT_TRUE(library->clearMarks("no such title"));
    // Marks are not watching: they leave the history alone.
    EXPECT_TRUE(library->history().empty());
    EXPECT_TRUE(library->recentTitles().empty());
}

TEST_F(LibraryTest, MarksRefuseNegativeAndNonFiniteSeconds) {
    ASSERT_TRUE(library->setOpeningEnd("T", 60));
    ASSERT_TRUE(library->setEndingStart("T", 1200));
    // NaN and the infinities have cases of their own because a test for seconds below zero misses
    // two of them: every ordering comparison with NaN is false, and plus infinity is greater than
    // zero.
    const struct {
        const char* name;
        double seconds;
    } cases[] = {
        {"negative", -1},
        {"just below zero", -0.001},
        {"NaN", std::numeric_limits<double>::quiet_NaN()},
        {"infinity", std::numeric_limits<double>::infinity()},
        {"minus infinity", -std::numeric_limits<double>::infinity()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(library->setOpeningEnd("T", c.seconds));
        EXPECT_FALSE(library->setEndingStart("T", c.seconds));
        // The marks set before the loop must still be there, so a refused value neither overwrites
        // a mark nor clears it.
        expectMarks(library->marks("T"), 60.0, 1200.0);
        // Nothing written for a title without marks either: no row with both marks empty.
        EXPECT_FALSE(library->setOpeningEnd("V", c.seconds));
        EXPECT_FALSE(library->setEndingStart("V", c.seconds));
    }
    expectMarks(library->marks("V"), std::nullopt, std::nullopt);
    // Both marks of T share one row, and the refused calls for V added none. Reading the marks of
    // V could not show this, since a row with two empty marks would look the same as no row.
    EXPECT_EQ(rowCount("title_marks"), 1);
}

// Clearing a title's history removes everything the library knows about it, its marks included.
TEST_F(LibraryTest, ClearTitleAndClearAllRemoveMarks) {
    ASSERT_TRUE(library->save(update("A", "1", 10, 100)));
    ASSERT_TRUE(library->setOpeningEnd("A", 80));
    ASSERT_TRUE(library->setEndingStart("A", 1300));
    ASSERT_TRUE(library->setOpeningEnd("B", 70));
    // This title has marks but no saved episode, so clearTitle must not depend on finding a
    // history to clear.
    ASSERT_TRUE(library->setEndingStart("marks only", 1100));

    ASSERT_TRUE(library->clearTitle("A"));
    expectMarks(library->marks("A"), std::nullopt, std::nullopt);
    expectMarks(library->marks("B"), 70.0, std::nullopt);
    ASSERT_TRUE(library->clearTitle("marks only"));
    expectMarks(library->marks("marks only"), std::nullopt, std::nullopt);
    expectMarks(library->marks("B"), 70.0, std::nullopt);

    ASSERT_TRUE(library->clearAll());
    expectMarks(library->marks("B"), std::nullopt, std::nullopt);
    EXPECT_EQ(rowCount("title_marks"), 0);
}

// A title is its bytes: GBK, a prefix of it, another case, invalid UTF-8 and the empty title are all
// different titles with marks of their own.
TEST_F(LibraryTest, MarksAreKeyedByTheTitlesExactBytes) {
    // Each title gets a different number, so a mix-up between two of them shows in the value read
    // back. The title with a zero byte is built with its length of 6, because a string made from
    // the bare literal would end at the zero.
    const struct {
        const char* name;
        std::string title;
        double openingEnd;
    } cases[] = {
        {"GBK", "\xC4\xE6\xCF\xAE", 91},  // 逆袭
        {"a GBK prefix", "\xC4\xE6", 92},
        {"the same in UTF-8", "\xE9\x80\x86\xE8\xA2\xAD", 93},
        {"invalid UTF-8", "\xFF\xFE\x80", 94},
        {"lower case", "title", 95},
        {"upper case", "TITLE", 96},
        {"a zero byte", std::string("ti\0tle", 6), 97},
        {"empty", "", 98},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(library->setOpeningEnd(c.title, c.openingEnd)) << c.name;
    }
    // Reading starts only after all marks are written. If two titles shared a key, the later write
    // would have replaced the earlier value and this loop would find it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectMarks(library->marks(c.title), c.openingEnd, std::nullopt);
    }
    // Three of the four GBK bytes: titles with two and with four of them have marks, but this one
    // was never set.
    expectMarks(library->marks("\xC4\xE6\xCF"), std::nullopt, std::nullopt);
    ASSERT_TRUE(library->clearTitle("\xC4\xE6\xCF\xAE"));
    expectMarks(library->marks("\xC4\xE6\xCF\xAE"), std::nullopt, std::nullopt);
    expectMarks(library->marks("\xC4\xE6"), 92.0, std::nullopt);
    // Eight titles were marked and one was cleared. Its two-byte prefix kept its mark of 92, so
    // clearing matches the whole title too.
    EXPECT_EQ(rowCount("title_marks"), 7);
}

// Following: a title once, most recent first, the seen and listed counts each look sets, new while more
// are listed than were seen, absurd counts refused, and nothing changed for a title not followed.
TEST_F(LibraryTest, FollowsKeepTheCountsOfEachLook) {
    ASSERT_TRUE(library->follow("A", 10, 100));
    // Following without a known count stores -1 as seen and 0 as listed. That must not read as
    // new, although 0 is greater than -1.
    ASSERT_TRUE(library->follow("B", kUnknownCount, 200));
    ASSERT_TRUE(library->follow("A", 3, 300));  // already followed: kept as it was
    auto follows = library->follows();
    ASSERT_EQ(follows.size(), 2u);
    // B was followed at 200 and A at 100. Had the second follow of A at 300 taken effect, A would
    // stand first with a seen count of 3.
    EXPECT_EQ(follows[0].title, "B");
    EXPECT_EQ(follows[0].seenCount, -1);
    EXPECT_EQ(follows[0].listedCount, 0);
    EXPECT_FALSE(follows[0].hasNew());
    EXPECT_EQ(follows[1].title, "A");
    EXPECT_EQ(follows[1].seenCount, 10);
    EXPECT_EQ(follows[1].listedCount, 10);
    EXPECT_EQ(follows[1].followedAt, 100);
    EXPECT_EQ(follows[1].checkedAt, 0);

    // A check: A lists two more (new); B's first look is its baseline (not new).
    ASSERT_TRUE(library->setListedCount("A", 12, 400));
    // B had no seen count yet, so the first count listed becomes the seen count as well, and 7
    // against 7 is not new. A keeps its seen count of 10 against 12 listed and is new.
    ASSERT_TRUE(library->setListedCount("B", 7, 400));
    auto a = library->followed("A");
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->seenCount, 10);
    EXPECT_EQ(a->listedCount, 12);
    EXPECT_EQ(a->checkedAt, 400);
    EXPECT_TRUE(a->hasNew());
    EXPECT_EQ(library->followed("B")->seenCount, 7);
    EXPECT_FALSE(library->followed("B")->hasNew());

    // Opening A: everything listed is seen.
    ASSERT_TRUE(library->setSeenCount("A", 12));
    EXPECT_FALSE(library->followed("A")->hasNew());
    EXPECT_EQ(library->followed("A")->listedCount, 12);

    struct Refused {
        const char* name;
        int count;
    };
    // The negative case is -2 because -1 is the stored form of an unknown count. The other case is
    // the first value above the upper limit.
    for (const Refused& r : {Refused{"negative", -2}, Refused{"absurd", kMaxEpisodeCount + 1}}) {
        SCOPED_TRACE(r.name);
        EXPECT_FALSE(library->follow("C", r.count));
        EXPECT_FALSE(library->setListedCount("A", r.count));
        EXPECT_FALSE(library->setSeenCount("A", r.count));
    }
    EXPECT_EQ(library->followed("A")->listedCount, 12);
    EXPECT_FALSE(library->followed("C").has_value());
    // Even a valid count is refused for a title that is not followed, and the attempt must not
    // start following it.
    EXPECT_FALSE(library->setListedCount("C", 3));
    EXPECT_FALSE(library->setSeenCount("C", 3));
    EXPECT_FALSE(library->followed("C").has_value());

    ASSERT_TRUE(library->unfollow("A"));
    EXPECT_FALSE(library->unfollow("A"));
    ASSERT_EQ(library->follows().size(), 1u);
    EXPECT_EQ(library->follows()[0].title, "B");
}

// 继续观看: each title's last episode, most recent first; a removed card stays away until the title is
// watched again; clearing a title or everything removes its follow and hidden card too.
TEST_F(LibraryTest, ContinueWatchingLeavesOutRemovedCardsUntilWatchedAgain) {
    ASSERT_TRUE(library->save(update("A", "A1", 100, 1000)));
    ASSERT_TRUE(library->save(update("A", "A2", 200, 1100)));
    ASSERT_TRUE(library->save(update("B", "B1", 300, 1200)));
    // One card per title: A has two episodes and shows only A2, the later one, with that episode's
    // own position.
    auto cards = library->continueWatching();
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[0].title, "B");
    EXPECT_EQ(cards[1].title, "A");
    EXPECT_EQ(cards[1].episode, "A2");
    EXPECT_DOUBLE_EQ(cards[1].position, 200);
    EXPECT_EQ(cards[1].duration, 1800);

    ASSERT_TRUE(library->hideFromHome("A"));
    // Only a title with a watch record can be hidden, so this returns false.
    EXPECT_FALSE(library->hideFromHome("never watched"));
    cards = library->continueWatching();
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0].title, "B");
    EXPECT_EQ(library->continueWatching(0).size(), 0u);

    // The time stays at 1100, so the time alone could not show that A was watched after its card
    // was removed. The card must come back with the new position.
    ASSERT_TRUE(library->save(update("A", "A2", 260, 1100)));  // same second as before: seq tells
    cards = library->continueWatching();
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[1].title, "A");
    EXPECT_DOUBLE_EQ(cards[1].position, 260);

    ASSERT_TRUE(library->hideFromHome("B"));
    ASSERT_TRUE(library->follow("B", 4));
    ASSERT_TRUE(library->follow("A", 4));
    ASSERT_TRUE(library->clearTitle("B"));
    EXPECT_FALSE(library->followed("B").has_value());
    // The save brought A's card back without deleting its hidden row, so that row is still
    // counted. B's hidden row and follow went with clearTitle, which also leaves A's as the single
    // row in follows.
    EXPECT_EQ(rowCount("home_hidden"), 1);  // A's, outdated by its later save
    EXPECT_EQ(rowCount("follows"), 1);
    ASSERT_TRUE(library->clearAll());
    EXPECT_EQ(rowCount("follows"), 0);
    EXPECT_EQ(rowCount("home_hidden"), 0);
}

TEST(DefaultLibraryFile, FollowsXdgDataHomeAndFallsBackToTheHome) {
    test::TempFolder folder;
    struct Case {
        const char* name;
        const char* dataHome;  // nullptr: unset
        const char* expected;
    };
    const Case cases[] = {
        {"set", "/srv/data", "/srv/data/velmora/library.sqlite3"},
        {"unset", nullptr, "/home/viewer/.local/share/velmora/library.sqlite3"},
        {"relative, ignored", "data", "/home/viewer/.local/share/velmora/library.sqlite3"},
    };
    // HOME is set to a fixed path so the expected fallback does not depend on who runs the tests.
    setenv("HOME", "/home/viewer", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.dataHome == nullptr) {
            // The variable must really be removed: the case before has set it, and the surrounding
            // environment may have one too. The relative value ends in the same fallback, since
            // XDG base directories must be absolute paths.
            unsetenv("XDG_DATA_HOME");
        } else {
            setenv("XDG_DATA_HOME", c.dataHome, 1);
        }
        EXPECT_EQ(defaultLibraryFile().string(), c.expected);
    }
}

// A position or duration no episode has (a page's MediaSource may claim 1e308 s) is refused, never
// stored; one stored by an earlier release reads back as unknown.
TEST_F(LibraryTest, AbsurdSecondsAreRefused) {
    const double kNaN = std::numeric_limits<double>::quiet_NaN();
    const double kInfinity = std::numeric_limits<double>::infinity();
    // The limit is 48 hours, which is 172800 seconds. Either field alone is enough to refuse the
    // save, even when the other is ordinary.
    const struct {
        const char* name;
        double position, duration;
    } refused[] = {
        {"position 1e300", 1e300, 600},      {"duration 1e308", 60, 1e308},
        {"both huge", 1e300, 1e308},         {"just over 48 hours", 172800.001, 0},
        {"NaN position", kNaN, 600},         {"infinite duration", 60, kInfinity},
        {"minus infinity", -kInfinity, 600},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(library->save({"T", "1", "a", 0, c.position, c.duration, false, 1700000000}));
        EXPECT_FALSE(library->lastFailure().empty());
    }
    for (const double seconds : {1e300, 1e308, 172800.001}) {
        SCOPED_TRACE(seconds);
        EXPECT_FALSE(library->setOpeningEnd("T", seconds));
        EXPECT_FALSE(library->setEndingStart("T", seconds));
    }
    // A save writes to the titles table as well as to episodes, so a refused one must leave both
    // empty.
    EXPECT_EQ(rowCount("episodes"), 0);
    EXPECT_EQ(rowCount("titles"), 0);
    EXPECT_EQ(rowCount("title_marks"), 0);

    // Exactly 48 hours is still allowed, so the limit is inclusive. This also provides the row
    // that is altered next.
    ASSERT_TRUE(library->save({"T", "1", "a", 0, 172800, 172800, false, 1700000000}));
    {
        // Since save refuses such values, they are put in with direct SQL. The connection needs
        // the read-write flag, and the block closes it before the library reads the row.
        SQLite::Database raw(folder.libraryFile().string(), SQLite::OPEN_READWRITE);
        raw.exec("UPDATE episodes SET position = 1e300, duration = 1e308");
    }
    const auto record = library->episode("T", "1");
    ASSERT_TRUE(record.has_value());
    // A stored value beyond the limit comes back as 0, and for a duration that is the same as
    // unknown. The record itself is still returned.
    EXPECT_EQ(record->position, 0);
    EXPECT_EQ(record->duration, 0);
}

// Damaged pages in a file of ours are an error, not an empty history: every call says so.
TEST(LibraryDamage, ReadsAndSavesFailWithSqlitesReason) {
    test::TempFolder folder;
    // An empty string means the damage was done; any other text is the reason it failed and
    // appears in the test output.
    ASSERT_EQ(test::makeDamagedLibrary(folder.libraryFile()), "");
    auto opened = openLibrary(folder.libraryFile());
    // Opening succeeds because the first page, with the header and schema, was left intact. The
    // damage shows only when a call reaches the overwritten pages.
    ASSERT_EQ(opened.outcome, OpenOutcome::Opened) << opened.message;
    Library& library = *opened.library;

    // An empty list alone looks like a library nobody has used yet. A caller must ask damaged() or
    // lastFailure() to tell the two apart.
    EXPECT_TRUE(library.history().empty());
    EXPECT_TRUE(library.damaged());
    EXPECT_NE(library.lastFailure().find("malformed"), std::string::npos) << library.lastFailure();
    EXPECT_TRUE(library.recentTitles().empty());
    EXPECT_TRUE(library.damaged());
    // The values are all valid, so this refusal comes from the damaged file and not from the
    // checks on line or seconds.
    EXPECT_FALSE(library.save({"T", "1", "a", 0, 60, 600, false, 1700000000}));
    EXPECT_TRUE(library.damaged());
    EXPECT_NE(library.lastFailure().find("malformed"), std::string::npos) << library.lastFailure();
}

}  // namespace
}  // namespace velmora::library
