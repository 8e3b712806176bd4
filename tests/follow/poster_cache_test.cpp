// The poster cache: file names from the title's bytes only, whole files, the size bound keeping the most
// recently shown posters, and entries that are not posters left unread.

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "posters/PosterCache.h"

namespace velmora::posters {
namespace {

namespace fs = std::filesystem;

class PosterCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "velmora-posters-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    void TearDown() override {
        std::error_code error;
        fs::remove_all(root, error);
    }
    fs::path folder() const { return root / "cache" / "velmora" / "posters"; }
    fs::path root;
};

TEST(PosterCacheNames, AreMadeFromTheTitlesBytesAlone) {
    struct Case {
        const char* name;
        std::string title;
        std::string file;
    };
    const Case cases[] = {
        {"GBK", "\xC4\xE6\xCF\xAE", "c4e6cfae.poster"},
        {"a path", "../../etc/passwd", "2e2e2f2e2e2f6574632f706173737764.poster"},
        {"control and zero bytes", std::string("a\0\n", 3), "61000a.poster"},
        {"empty", "", ".poster"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = PosterCache::fileName(c.title);
        EXPECT_EQ(name, c.file);
    }
    // Past 100 bytes: 48 bytes in hex ('x' is 78), a dash and 16 hex digits of a hash of them all.
    std::string prefix;
    for (int i = 0; i < 48; ++i) {
        prefix += "78";
    }
    const std::string longName = PosterCache::fileName(std::string(101, 'x'));
    EXPECT_EQ(longName.substr(0, 97), prefix + "-");
    EXPECT_EQ(longName.size(), 97u + 16u + 7u);
    EXPECT_NE(longName, PosterCache::fileName(std::string(102, 'x')));
}

TEST_F(PosterCacheTest, KeepsAPosterWholeAndShowsItBack) {
    PosterCache cache(folder());
    EXPECT_FALSE(cache.show("T").has_value());
    ASSERT_TRUE(cache.put("T", "PNG-1"));
    ASSERT_TRUE(cache.put("T", "PNG-two"));
    EXPECT_EQ(cache.show("T"), "PNG-two");
    EXPECT_TRUE(cache.contains("T"));
    EXPECT_FALSE(cache.put("U", ""));
    EXPECT_FALSE(cache.put("U", std::string(kMaxPosterBytes + 1, 'p')));
    EXPECT_FALSE(cache.contains("U"));
    // No temporary file is left beside the posters.
    int files = 0;
    for (const auto& entry : fs::directory_iterator(folder())) {
        EXPECT_EQ(entry.path().extension(), ".poster") << entry.path();
        ++files;
    }
    EXPECT_EQ(files, 1);
    ASSERT_TRUE(cache.remove("T"));
    EXPECT_FALSE(cache.show("T").has_value());
}

// Over the bound, the least recently shown go first; showing a poster keeps it.
TEST_F(PosterCacheTest, TrimsTheLeastRecentlyShownFirst) {
    PosterCache cache(folder(), 3000);
    const std::string poster(1000, 'p');
    ASSERT_TRUE(cache.put("A", poster));
    ASSERT_TRUE(cache.put("B", poster));
    ASSERT_TRUE(cache.put("C", poster));
    // Make the order explicit: A shown last, B before it, C oldest.
    const auto now = fs::file_time_type::clock::now();
    fs::last_write_time(folder() / PosterCache::fileName("C"), now - std::chrono::hours(3));
    fs::last_write_time(folder() / PosterCache::fileName("B"), now - std::chrono::hours(2));
    fs::last_write_time(folder() / PosterCache::fileName("A"), now - std::chrono::hours(1));
    ASSERT_TRUE(cache.show("C").has_value());  // now the most recent
    ASSERT_TRUE(cache.put("D", poster));
    EXPECT_TRUE(cache.contains("A"));
    EXPECT_FALSE(cache.contains("B"));
    EXPECT_TRUE(cache.contains("C"));
    EXPECT_TRUE(cache.contains("D"));
    // A single poster larger than the bound is still kept: the one just written stays.
    PosterCache small(folder(), 10);
    ASSERT_TRUE(small.put("E", poster));
    EXPECT_TRUE(small.contains("E"));
    EXPECT_FALSE(small.contains("A"));
}

TEST_F(PosterCacheTest, AnEntryThatIsNotAPosterIsNotRead) {
    PosterCache cache(folder());
    ASSERT_TRUE(cache.put("seed", "x"));
    const fs::path secret = root / "secret";
    std::ofstream(secret) << "not yours";
    fs::create_symlink(secret, folder() / PosterCache::fileName("link"));
    fs::create_directory(folder() / PosterCache::fileName("dir"));
    ASSERT_EQ(mkfifo((folder() / PosterCache::fileName("fifo")).c_str(), 0600), 0);
    {
        std::ofstream big(folder() / PosterCache::fileName("big"), std::ios::binary);
        big << std::string(kMaxPosterBytes + 1, 'b');
    }
    for (const char* title : {"link", "dir", "fifo", "big"}) {
        SCOPED_TRACE(title);
        EXPECT_FALSE(cache.show(title).has_value());
    }
    // A folder path that is a file cannot hold posters.
    std::ofstream(root / "file") << "x";
    PosterCache onFile(root / "file");
    EXPECT_FALSE(onFile.put("T", "PNG"));
}

}  // namespace
}  // namespace velmora::posters
