// The roller menu on its own: items in the order they were appended, one row per item at the font's
// height, and a click on an item (the selected one included) reported every time.

#include <QFont>
#include <QFontMetrics>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include "app/RollerMenu.h"

using velmora::app::RollerMenu;

namespace {

// Each test builds its own menu, so no items, font or selection carry over from one to the next.
class RollerMenuTest : public QObject {
    Q_OBJECT

private slots:
    void itemsKeepTheirOrderAcrossRuns();
    void rowsFollowTheFont();
    void everyClickOnAnItemIsReported();
};

// Runs for the two groups are interleaved: group 0 gets a1 and a2, then an empty run, then a3,
// while b1 goes to group 1 in between. Item numbers count within a group, so a3 is item 2 of group
// 0.
void RollerMenuTest::itemsKeepTheirOrderAcrossRuns() {
    RollerMenu menu({QStringLiteral("A"), QStringLiteral("B")});
    menu.addItems({QStringLiteral("a1"), QStringLiteral("a2")}, 0);
    menu.addItem(QStringLiteral("b1"), 1);
    menu.addItems({}, 0);
    menu.addItems({QStringLiteral("a3")}, 0);
    // Groups are numbered from 0, so 2 is one past the last; the item must vanish without creating
    // a group.
    menu.addItem(QStringLiteral("lost"), 2);

    QCOMPARE(menu.itemCount(0), 3);
    QCOMPARE(menu.itemCount(1), 1);
    QCOMPARE(menu.itemCount(2), 0);
    QCOMPARE(menu.itemText(0, 0), QStringLiteral("a1"));
    QCOMPARE(menu.itemText(0, 2), QStringLiteral("a3"));
    QCOMPARE(menu.itemText(1, 0), QStringLiteral("b1"));
    // Reads just past the end, below zero and in an absent group give an empty string.
    QCOMPARE(menu.itemText(0, 3), QString());
    QCOMPARE(menu.itemText(0, -1), QString());
    QCOMPARE(menu.itemText(5, 0), QString());
    QCOMPARE(menu.currentItem(), -1);
}

void RollerMenuTest::rowsFollowTheFont() {
    RollerMenu menu({QStringLiteral("A")});
    menu.addItems({QStringLiteral("a1"), QStringLiteral("a2")}, 0);
    // The rows exist before either font is set, so a font change has to resize rows already there.
    for (const int pixels : {12, 30}) {
        QFont font = menu.font();
        font.setPixelSize(pixels);
        menu.setFont(font);
        const QTableView* view = menu.groupView(0);
        const int height = view->rowHeight(1);
        // A row must hold one line of text but stay under the height of two.
        QVERIFY2(height >= QFontMetrics(font).height() && height < QFontMetrics(font).height() * 2,
                 qPrintable(QStringLiteral("%1 px font, %2 px rows").arg(pixels).arg(height)));
    }
}

void RollerMenuTest::everyClickOnAnItemIsReported() {
    RollerMenu menu({QStringLiteral("A")});
    menu.resize(200, 300);
    menu.addItems({QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("a3")}, 0);
    menu.show();
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    const QSignalSpy clicked(&menu, &RollerMenu::itemClicked);

    QTableView* view = menu.groupView(0);
    // visualRect answers in viewport coordinates, which is why the clicks go to the viewport.
    const QPoint second = view->visualRect(view->model()->index(1, 0)).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, second);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(menu.currentItem(), 1);
    QCOMPARE(menu.itemText(menu.currentGroup(), menu.currentItem()), QStringLiteral("a2"));

    // a2 is already current here, so a report tied to a change of selection would leave the count
    // at 1.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, second);
    QCOMPARE(clicked.count(), 2);

    // Below the last row: no item, nothing to search.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(10, view->viewport()->height() - 2));
    QCOMPARE(clicked.count(), 2);
}

}  // namespace

QTEST_MAIN(RollerMenuTest)
#include "roller_menu_test.moc"
