// Playing an episode and changing the playback line: a double-click opens the current line's prefix
// followed by the row's address in the player view; the line window writes the chosen line's prefix
// and confirms it through the message prompt.

#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSslCertificate>
#include <QTest>
#include <QWebEngineCertificateError>
#include <QWebEnginePage>

#include "app/AppHarness.h"
#include "app/EpisodeList.h"
#include "app/LineWindow.h"
#include "app/MessagePrompt.h"
#include "app/web/HtmlView.h"
#include "hosts/HostConfig.h"

using namespace std::chrono_literals;
using velmora::app::LineWindow;
using velmora::app::testing::AppHarness;
using velmora::app::testing::kLoadTimeoutMs;
using velmora::app::testing::lineWindows;
using velmora::app::testing::TestPortal;

namespace {

const QString kLineChanged = QStringLiteral("更换线路成功！请重新选集！");
constexpr int kBackupLine1 = 5;

QString prefixOf(const velmora::hosts::HostConfig& hosts, int line) {
    return QString::fromStdString(velmora::hosts::linePrefix(hosts, line));
}

}  // namespace

class PlaybackTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        app_ = std::make_unique<AppHarness>(portal_.hosts());
        app_->typeAndSearch(QStringLiteral("机关猫少女"));
        QTRY_COMPARE_WITH_TIMEOUT(app_->episodes()->rowCount(), 12, kLoadTimeoutMs);
    }
    void cleanup() {
        app_.reset();
        QCOMPARE(lineWindows().size(), 0);
    }

    // Line 0's service is reached over HTTPS and asked for the episode. The player trusts the test's
    // own certificate for line 0 and no other, as the run scripts have Chromium do.
    void doubleClickPlaysThroughLineZero() {
        QCOMPARE(app_->prefixBox()->text(), prefixOf(portal_.hosts(), 0));
        QVERIFY(app_->prefixBox()->text().startsWith(QStringLiteral("https://")));
        QVERIFY(app_->prefixBox()->text().endsWith(QStringLiteral("/webcloud/?v=")));
        const QSslCertificate lineZero(QByteArray::fromStdString(portal_.lineZeroCertificate()), QSsl::Pem);
        QVERIFY(!lineZero.isNull());
        connect(app_->player()->page(), &QWebEnginePage::certificateError, this,
                [lineZero](QWebEngineCertificateError error) {
                    const QList<QSslCertificate> chain = error.certificateChain();
                    if (!chain.isEmpty() && chain.first() == lineZero) {
                        error.acceptCertificate();
                    }
                });

        QCOMPARE(portal_.portal().lineRequestCount(0), 0U);
        app_->doubleClickRow(3);
        QCOMPARE(app_->player()->address(),
                 QUrl(app_->prefixBox()->text() + app_->episodes()->cellText(3, 1)));
        QTRY_VERIFY_WITH_TIMEOUT(portal_.portal().lineRequestCount(0) >= 1, kLoadTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(app_->player()->page()->title(), QStringLiteral("主线路 - Velmora示例站"),
                                  kLoadTimeoutMs);
    }

    void singleClickDoesNotPlay() {
        const QRect row = app_->episodes()->visualItemRect(app_->episodes()->topLevelItem(2));
        QTest::mouseClick(app_->episodes()->viewport(), Qt::LeftButton, {}, row.center());
        QCOMPARE(app_->episodes()->selectedRow(), 2);
        QCOMPARE(app_->player()->address(), QUrl());
    }

    // A double-click below the last row with nothing selected plays nothing (not the bare prefix).
    void doubleClickWithoutSelectionDoesNothing() {
        app_->episodes()->clearSelection();
        const QPoint empty(20, app_->episodes()->viewport()->height() - 4);
        QVERIFY(app_->episodes()->itemAt(empty) == nullptr);
        QTest::mouseDClick(app_->episodes()->viewport(), Qt::LeftButton, {}, empty);
        QCOMPARE(app_->player()->address(), QUrl());
    }

    void lineWindowLayout() {
        LineWindow* lineWindow = app_->openLineWindow();
        QVERIFY(lineWindow != nullptr);
        QVERIFY(lineWindow->isVisible());
        QCOMPARE(lineWindow->parentWidget(), nullptr);
        QVERIFY(!lineWindow->isModal());
        QCOMPARE(lineWindow->pos(), QPoint(50, 50));
        QCOMPARE(lineWindow->size(), QSize(340, 96));
        QCOMPARE(lineWindow->windowTitle(), QString());

        auto* confirm = lineWindow->findChild<QPushButton*>(QStringLiteral("按钮1"));
        QVERIFY(confirm != nullptr);
        QCOMPARE(confirm->geometry(), QRect(104, 32, 136, 32));
        QCOMPARE(confirm->text(), QStringLiteral("确定选择"));
        auto* choice = lineWindow->findChild<QComboBox*>(QStringLiteral("组合框1"));
        QVERIFY(choice != nullptr);
        QCOMPARE(choice->geometry(), QRect(40, 8, 264, 20));
        QStringList items;
        for (int index = 0; index < choice->count(); ++index) {
            items.append(choice->itemText(index));
        }
        QCOMPARE(items, (QStringList{"主线路", "主线路1", "主线路2", "主线路3", "主线路4", "备用线路1",
                                     "备用线路2"}));

        // The main window stays usable meanwhile, and a second press brings the same window forward.
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        QCOMPARE(app_->openLineWindow(), lineWindow);
        QCOMPARE(lineWindows().size(), 1);
    }

    // Every prefix has the right service shape on the configured host.
    void linePrefixes_data() {
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QString>("pathAndKey");
        QTest::newRow("主线路") << 0 << "https"
                                << "/webcloud/?v=";
        QTest::newRow("主线路1") << 1 << "http"
                                 << "/index.php?url=";
        QTest::newRow("主线路2, no trailing slash") << 2 << "http"
                                                    << "/yun?url=";
        QTest::newRow("主线路3") << 3 << "http"
                                 << "/tong.php?url=";
        QTest::newRow("主线路4") << 4 << "http"
                                 << "/vip.php?url=";
        QTest::newRow("备用线路1") << 5 << "http"
                                   << "/s/?qt=";
        QTest::newRow("备用线路2") << 6 << "http"
                                   << "/Common/?url=";
    }

    void linePrefixes() {
        QFETCH(int, line);
        QFETCH(QString, scheme);
        QFETCH(QString, pathAndKey);
        LineWindow* lineWindow = app_->openLineWindow();
        AppHarness::confirmLine(lineWindow, line);
        const QString host = QString::fromStdString(portal_.portal().lineHost(line));
        QCOMPARE(app_->prefixBox()->text(), scheme + "://" + host + pathAndKey);
        QCOMPARE(app_->messages(), QStringList{kLineChanged});
    }

    // Backup line 1 becomes current, the message shows once, the next double-click plays through it
    // and its service is asked for the episode; the episode already playing is left alone.
    void confirmBackupLineThenPlay() {
        app_->doubleClickRow(0);
        const QUrl playing = app_->player()->address();

        LineWindow* lineWindow = app_->openLineWindow();
        AppHarness::confirmLine(lineWindow, kBackupLine1);
        QCOMPARE(app_->prefixBox()->text(), prefixOf(portal_.hosts(), kBackupLine1));
        QCOMPARE(app_->messages(), QStringList{kLineChanged});
        QCOMPARE(app_->player()->address(), playing);
        QVERIFY(lineWindow->isVisible());

        // The window's own probe of the line is in before the count is read: only the player's request
        // may raise it.
        QTRY_VERIFY_WITH_TIMEOUT(lineWindow->healthText(kBackupLine1) != QStringLiteral("测速中…"),
                                 kLoadTimeoutMs);
        const std::size_t before = portal_.portal().lineRequestCount(kBackupLine1);
        app_->doubleClickRow(4);
        QCOMPARE(app_->player()->address(),
                 QUrl(prefixOf(portal_.hosts(), kBackupLine1) + app_->episodes()->cellText(4, 1)));
        QTRY_VERIFY_WITH_TIMEOUT(portal_.portal().lineRequestCount(kBackupLine1) > before, kLoadTimeoutMs);
    }

    void confirmingTwice() {
        LineWindow* lineWindow = app_->openLineWindow();
        AppHarness::confirmLine(lineWindow, 0);
        AppHarness::confirmLine(lineWindow, 0);
        QCOMPARE(app_->prefixBox()->text(), prefixOf(portal_.hosts(), 0));
        QCOMPARE(app_->messages(), (QStringList{kLineChanged, kLineChanged}));

        AppHarness::confirmLine(lineWindow, 2);
        AppHarness::confirmLine(lineWindow, 6);
        QCOMPARE(app_->prefixBox()->text(), prefixOf(portal_.hosts(), 6));
        QCOMPARE(app_->messages().size(), 4);
        QVERIFY(lineWindow->isVisible());
    }

    void confirmWithoutSelectionDoesNothing() {
        LineWindow* lineWindow = app_->openLineWindow();
        QCOMPARE(lineWindow->findChild<QComboBox*>(QStringLiteral("组合框1"))->currentIndex(), -1);
        QTest::mouseClick(lineWindow->findChild<QPushButton*>(QStringLiteral("按钮1")), Qt::LeftButton);
        QCOMPARE(app_->prefixBox()->text(), prefixOf(portal_.hosts(), 0));
        QVERIFY(app_->messages().isEmpty());
    }

    // The program's own prompt: OK only, no icon, no title, no owner. It returns at once and is not
    // modal, so it holds back no window (a modal box swallowed the main window's close); accepting it
    // removes it.
    void realMessageBox() {
        velmora::app::showMessageBox(kLineChanged);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QMessageBox* box = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* candidate = qobject_cast<QMessageBox*>(widget);
                candidate != nullptr && candidate->isVisible()) {
                box = candidate;
            }
        }
        QVERIFY(box != nullptr);
        QCOMPARE(box->text(), kLineChanged);
        QCOMPARE(box->icon(), QMessageBox::NoIcon);
        QCOMPARE(box->standardButtons(), QMessageBox::Ok);
        QCOMPARE(box->windowTitle(), QString());
        QCOMPARE(box->parentWidget(), nullptr);
        QCOMPARE(box->windowModality(), Qt::NonModal);
        const QPointer<QMessageBox> watched(box);
        box->button(QMessageBox::Ok)->click();
        QTRY_VERIFY(watched.isNull());
    }

private:
    TestPortal portal_;
    std::unique_ptr<AppHarness> app_;
};

QTEST_MAIN(PlaybackTest)
#include "playback_test.moc"
