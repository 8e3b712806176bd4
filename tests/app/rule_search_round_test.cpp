// What the status line says while a search on rule portals comes in, and which candidate a search on one
// portal opens by itself.
#include <QTest>

#include "app/portals/RuleSearchRound.h"

using velmora::app::FoundCandidate;
using velmora::app::RuleSearchRound;

namespace {

// Only the title tells two candidates apart: it fills both the text and the byte field, and the
// last two fields are the same for each.
FoundCandidate candidate(const char* title) {
    return {QString::fromUtf8(title), QByteArray(title), "/t", ""};
}

// Slot 1 and anything above it give 乙站. The status tests ask portals 0 and 1 in that order, so
// slot and portal number coincide there.
QString nameOf(int slot) {
    return slot == 0 ? QStringLiteral("甲站") : QStringLiteral("乙站");
}

}  // namespace

class RuleSearchRoundTest : public QObject {
    Q_OBJECT

private slots:
    void onePortalOpensItsExactTitleElseItsFirst() {
        RuleSearchRound round;
        round.begin("B", {3});
        QCOMPARE(round.portalOf(0), 3);
        // The result is the index of the candidate to open: "B" sits at 1, while "C" below matches
        // neither title and falls back to 0.
        QCOMPARE(round.found(0, {candidate("A"), candidate("B")}), 1);
        round.begin("C", {3});
        QCOMPARE(round.found(0, {candidate("A"), candidate("B")}), 0);
        QVERIFY(round.open(0, 1) != nullptr);
        QVERIFY(round.opened());
        QVERIFY(!round.status(QStringLiteral("C"), nameOf).has_value());
        // Two candidates came in, so index 2 is past the end and yields null.
        QVERIFY(round.open(0, 2) == nullptr);
        round.begin("A", {0, 1});
        // With two portals asked, even an exact title opens nothing by itself.
        QCOMPARE(round.found(0, {candidate("A")}), -1);
    }

    void statusWhileAndAfterTheAnswers() {
        RuleSearchRound round;
        round.begin("T", {0, 1});
        QVERIFY(!round.status(QStringLiteral("T"), nameOf).has_value());
        round.found(0, {candidate("T"), candidate("T2")});
        // Slot 1 has not answered yet; one portal's results are enough for a status.
        QCOMPARE(*round.status(QStringLiteral("T"), nameOf), QStringLiteral("「T」：1 个网站找到 2 个结果"));

        round.begin("T", {0, 1});
        round.ended(0, {}, {});
        // An empty answer stays untold while the other portal is still out.
        QVERIFY(!round.status(QStringLiteral("T"), nameOf).has_value());
        round.ended(1, QStringLiteral("超时"), QStringLiteral("search: items"));
        // The third argument outranks the timeout text in the second.
        QCOMPARE(*round.status(QStringLiteral("T"), nameOf),
                 QStringLiteral("「乙站」的网页似乎改版了（search: items），不是没有这部片；请更新它的规则"));

        round.begin("T", {0, 1});
        round.ended(0, QStringLiteral("超时"), {});
        round.ended(1, {}, {});
        QCOMPARE(*round.status(QStringLiteral("T"), nameOf), QStringLiteral("没有找到「T」"));
    }

    void aFailureIsToldWhenOnePortalWasAsked() {
        RuleSearchRound round;
        round.begin("T", {0});
        round.ended(0, QStringLiteral("连接被拒绝"), {});
        QCOMPARE(*round.status(QStringLiteral("T"), nameOf), QStringLiteral("网站没有响应：连接被拒绝"));
        round.begin("T", {0});
        round.ended(0, QStringLiteral("「甲站」没有回应"), {});
        // This reason already names the portal, so it appears without the prefix seen above.
        QCOMPARE(*round.status(QStringLiteral("T"), nameOf), QStringLiteral("「甲站」没有回应"));
    }
};

QTEST_GUILESS_MAIN(RuleSearchRoundTest)
#include "rule_search_round_test.moc"
