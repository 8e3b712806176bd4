// The floor for the start-to-painted benchmark: a plain Qt Widgets window of the main window's size with
// a few ordinary controls, which prints "mapped" at its first expose and "painted" once its first paint
// has been flushed, and then ends.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdio>

namespace {

class PlainWindow : public QWidget {
protected:
    void paintEvent(QPaintEvent* event) override {
        QWidget::paintEvent(event);
        if (!painted_) {
            painted_ = true;
            QTimer::singleShot(0, [] {
                std::printf("painted\n");
                std::fflush(stdout);
                QApplication::quit();
            });
        }
    }

private:
    bool painted_ = false;
};

class MappedWatch : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!mapped_ && event->type() == QEvent::Expose && watched->isWindowType() &&
            static_cast<QWindow*>(watched)->isExposed()) {
            mapped_ = true;
            std::printf("mapped\n");
            std::fflush(stdout);
        }
        return false;
    }

private:
    bool mapped_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    const QApplication application(argc, argv);
    MappedWatch mapped;
    QApplication::instance()->installEventFilter(&mapped);
    PlainWindow window;
    window.setWindowTitle(QStringLiteral("plain"));
    window.move(50, 50);
    window.resize(1052, 693);
    (new QLabel(QStringLiteral("请输入全名搜索："), &window))->setGeometry(208, 8, 104, 16);
    (new QLineEdit(&window))->setGeometry(304, 8, 176, 18);
    (new QPushButton(QStringLiteral("搜索"), &window))->setGeometry(488, 3, 104, 24);
    (new QListWidget(&window))->setGeometry(856, 184, 192, 480);
    window.show();
    return QApplication::exec();
}
