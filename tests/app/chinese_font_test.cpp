// The program draws Chinese text in fontconfig's Simplified Chinese family, and Latin text in the
// desktop's font as before. Left to Qt's own fallback, which does not know the text is Chinese, the
// characters came from Noto Sans CJK JP: the Japanese forms.

#include <QFont>
#include <QGlyphRun>
#include <QRawFont>
#include <QTest>
#include <QTextLayout>
#include <QTimer>

#include "app/AppHarness.h"
#include "app/MainWindow.h"
#include "app/PlatformStart.h"

namespace {

// The families the runs of glyphs that text is drawn with come from, sorted (Qt lists the runs by font,
// not in the text's order).
QStringList runFamilies(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList families;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        families.append(run.rawFont().familyName());
    }
    families.sort();
    return families;
}

class ChineseFontTest : public QObject {
    Q_OBJECT

private slots:
    void fontconfigNamesTheSimplifiedChineseFamily();
    void theWindowDrawsChineseInThatFamily();
};

void ChineseFontTest::fontconfigNamesTheSimplifiedChineseFamily() {
    // fonts-noto-cjk, which the install script installs, holds the SC, TC, HK, JP and KR families.
    velmora::app::FontconfigStart fonts;
    QCOMPARE(QString::fromStdString(fonts.await()), QStringLiteral("Noto Sans CJK SC"));
}

void ChineseFontTest::theWindowDrawsChineseInThatFamily() {
    const velmora::app::testing::TemporaryHome home;
    QStringList regular;
    QStringList bold;
    const int exitCode =
        velmora::app::testing::runProgramWithUnreachableHosts([&](velmora::app::MainWindow& window) {
            QFont font = window.font();
            regular = runFamilies(QStringLiteral("Ab集数："), font);
            font.setBold(true);
            bold = runFamilies(QStringLiteral("Ab继续观看"), font);
            QTimer::singleShot(0, &window, &QWidget::close);
        });

    QCOMPARE(exitCode, 0);
    // The desktop's font (Qt's default on this machine) for the Latin letters, the Chinese family for
    // the rest.
    const QStringList expected{QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans CJK SC")};
    QCOMPARE(regular, expected);
    QCOMPARE(bold, expected);
}

}  // namespace

QTEST_APPLESS_MAIN(ChineseFontTest)
#include "chinese_font_test.moc"
