// What the recorder writes for a run of player reports: nothing before the episode plays, a record
// every 4.5 s while it plays, one at a pause and one at the end, none while a resume is on its way,
// the episode so far when the next one begins, nothing once its history was cleared. And the process
// killed while it plays: the library keeps the last record, at most 5 s behind, and nothing else is lost.

#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "app/playback/PositionRecorder.h"
#include "app/web/PlayerControl.h"
#include "library/LibraryWorker.h"
#include "library/OpenLibrary.h"

using velmora::app::PlayingEpisode;
using velmora::app::PositionRecorder;
using velmora::app::VideoState;
using velmora::library::PositionUpdate;

namespace {

using Clock = std::chrono::steady_clock;

struct Saved {
    std::string episode;
    double position;
    bool ended;
    bool operator==(const Saved&) const = default;
};

char* toString(const std::vector<Saved>& saved) {
    QByteArray text;
    for (const Saved& entry : saved) {
        text += QByteArray::fromStdString(entry.episode) + '@' + QByteArray::number(entry.position) +
                (entry.ended ? " ended" : "") + "; ";
    }
    return qstrdup(text.constData());
}

// A recorder on a clock the test moves: each report happens at the second it carries.
class Rig {
public:
    Rig()
        : recorder_(
              [this](PositionUpdate update) {
                  saved.push_back({update.episode, update.position, update.ended});
              },
              [this] { return now_; }) {}

    void begin(const std::string& episode, bool awaitResume = false) {
        recorder_.begin({.title = "t", .episode = episode, .address = "a", .line = 1}, awaitResume);
    }
    // Reports every quarter second from..to (inclusive) at the video's own time, playing.
    void play(double from, double to) {
        for (double t = from; t <= to + 1e-9; t += 0.25) {
            report("timeupdate", t, false);
        }
    }
    void report(const char* event, double position, bool paused, bool ended = false) {
        now_ = start_ +
               std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(clockSeconds_));
        clockSeconds_ += 0.25;
        recorder_.report({.event = QString::fromLatin1(event),
                          .position = position,
                          .duration = 600,
                          .paused = paused,
                          .ended = ended});
    }
    PositionRecorder& recorder() { return recorder_; }

    std::vector<Saved> saved;

private:
    Clock::time_point start_ = Clock::now();
    Clock::time_point now_ = start_;
    double clockSeconds_ = 0;
    PositionRecorder recorder_;
};

}  // namespace

class PositionRecorderTest : public QObject {
    Q_OBJECT

private slots:
    void nothingWhileNothingPlays() {
        Rig rig;
        rig.begin("1");
        rig.report("loadedmetadata", 0, true);
        rig.report("canplay", 0, true);
        rig.report("seeked", 30, true);
        rig.recorder().recordNow();
        rig.recorder().end();
        QCOMPARE(rig.saved, std::vector<Saved>{});
    }

    void everyIntervalWhilePlaying() {
        Rig rig;
        rig.begin("1");
        rig.play(0, 10);
        QCOMPARE(rig.saved, (std::vector<Saved>{{"1", 0, false}, {"1", 4.5, false}, {"1", 9, false}}));
    }

    // A pause records once; repeated reports and a record asked for while it stays paused add nothing.
    void pauseAndEnd() {
        Rig rig;
        rig.begin("1");
        rig.play(0, 1);
        rig.report("pause", 1.25, true);
        QCOMPARE(rig.saved, (std::vector<Saved>{{"1", 0, false}, {"1", 1.25, false}}));
        rig.report("timeupdate", 1.25, true);
        rig.recorder().recordNow();
        rig.report("play", 1.25, false);
        rig.play(597, 599.75);
        rig.report("ended", 600, true, true);
        rig.recorder().end();
        // The seek to 597 s came 3.5 s (of the clock) after the pause's record: no record of its own.
        QCOMPARE(rig.saved, (std::vector<Saved>{{"1", 0, false}, {"1", 1.25, false}, {"1", 600, true}}));
    }

    // The video starts at 0 before the resume seek lands: nothing is recorded until the seek's report.
    void awaitingResume() {
        Rig rig;
        rig.begin("1", true);
        rig.play(0, 1);
        rig.recorder().recordNow();
        rig.recorder().resumeSent();
        rig.play(1.25, 1.5);
        rig.report("seeked", 123, false);
        rig.play(123.25, 124);
        QCOMPARE(rig.saved, (std::vector<Saved>{{"1", 123, false}}));

        Rig settled;
        settled.begin("2", true);
        settled.recorder().cancelResume();
        settled.play(0, 0.5);
        QCOMPARE(settled.saved, (std::vector<Saved>{{"2", 0, false}}));
    }

    // The next episode (a double-click) records the one before as it stands.
    void nextEpisodeRecordsThePrevious() {
        Rig rig;
        rig.begin("1");
        rig.play(0, 2);
        rig.begin("2");
        rig.play(0, 0);
        QCOMPARE(rig.saved, (std::vector<Saved>{{"1", 0, false}, {"1", 2, false}, {"2", 0, false}}));
    }

    // The title's ending mark ends the episode early: recorded as ended there and at each later record
    // while the ending plays on; the next episode starts unended.
    void endedAtTheEndingMark() {
        Rig rig;
        rig.begin("1");
        rig.play(0, 0);
        rig.play(540, 540);
        rig.recorder().endHere();
        rig.play(540.25, 545);
        rig.begin("2");
        rig.play(0, 0);
        QCOMPARE(
            rig.saved,
            (std::vector<Saved>{
                {"1", 0, false}, {"1", 540, true}, {"1", 544.5, true}, {"1", 545, true}, {"2", 0, false}}));
    }

    // Once its history is cleared, the episode followed is recorded no more, whatever is reported or
    // asked for; the next episode is, until its history is cleared too.
    void forgottenAfterAClear() {
        Rig rig;
        rig.begin("1");
        rig.play(0, 1);
        rig.recorder().forget();
        rig.play(1.25, 10);
        rig.report("pause", 10.25, true);
        rig.recorder().recordNow();
        rig.recorder().endHere();
        rig.report("ended", 600, true, true);
        rig.begin("2");
        rig.play(0, 0.5);
        rig.recorder().forget();
        rig.recorder().end();
        QCOMPARE(rig.saved, (std::vector<Saved>{{"1", 0, false}, {"2", 0, false}}));
    }

    // A child process plays through the real library worker and is killed: the parent finds the last
    // record (at most 5 s behind what played) and the file whole.
    void killedWhilePlaying() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const std::string file = folder.filePath(QStringLiteral("library.sqlite3")).toStdString();
        int ready[2];
        QCOMPARE(pipe(ready), 0);
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            close(ready[0]);
            auto opened = velmora::library::openLibrary(file);
            if (!opened.library) {
                _exit(3);
            }
            velmora::library::LibraryWorker worker(std::move(opened.library));
            // Episode 1 plays to 23.25 s: records at 0, 4.5, ..., 22.5, each committed before the kill.
            Clock::time_point now{};
            PositionRecorder toLibrary([&worker](PositionUpdate update) { worker.save(std::move(update)); },
                                       [&now] { return now; });
            toLibrary.begin({.title = "t", .episode = "1", .address = "a", .line = 1}, false);
            for (int quarter = 0; quarter <= 93; ++quarter) {
                now = Clock::time_point{} + std::chrono::milliseconds(250 * quarter);
                toLibrary.report({.event = QStringLiteral("timeupdate"),
                                  .position = quarter * 0.25,
                                  .duration = 600,
                                  .paused = false});
            }
            worker.flush(std::chrono::seconds(10));
            // Then another episode plays on (a second window, say), writing as fast as it can, until the
            // kill.
            PositionRecorder other([&worker](PositionUpdate update) { worker.save(std::move(update)); },
                                   [&now] { return now; });
            other.begin({.title = "t", .episode = "2", .address = "a", .line = 1}, false);
            const char byte = 'r';
            if (write(ready[1], &byte, 1) != 1) {
                _exit(4);
            }
            for (int quarter = 0;; ++quarter) {
                now += std::chrono::seconds(5);
                other.report({.event = QStringLiteral("timeupdate"),
                              .position = quarter * 5.0,
                              .duration = 600,
                              .paused = false});
            }
        }
        close(ready[1]);
        char byte = 0;
        QCOMPARE(read(ready[0], &byte, 1), ssize_t(1));
        close(ready[0]);
        QCOMPARE(kill(child, SIGKILL), 0);
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status));

        auto opened = velmora::library::openLibrary(file);
        QVERIFY(opened.library != nullptr);
        QCOMPARE(int(opened.outcome), int(velmora::library::OpenOutcome::Opened));
        const auto record = opened.library->episode("t", "1");
        QVERIFY(record.has_value());
        // Played to 23.25 s; recorded at 22.5 s.
        QCOMPARE(record->position, 22.5);
        QCOMPARE(record->line, 1);
    }
};

QTEST_APPLESS_MAIN(PositionRecorderTest)
#include "position_recorder_test.moc"
