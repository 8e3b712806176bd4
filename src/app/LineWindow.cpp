#include "app/LineWindow.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace velmora::app {

LineWindow::LineWindow(PlaybackLineTable lines, QLineEdit* prefixBox, MessagePrompt prompt)
    : QWidget(nullptr, Qt::Window),
      lines_(std::move(lines)),
      prefixBox_(prefixBox),
      prompt_(std::move(prompt)),
      lineChoice_(new QComboBox(this)),
      confirmButton_(new QPushButton(QStringLiteral("确定选择"), this)) {
    setObjectName(QStringLiteral("LineWindow"));
    setWindowTitle(QString());
    // Only the main window keeps the program running: closing it must end the program even while
    // this window is open.
    setAttribute(Qt::WA_QuitOnClose, false);
    setAttribute(Qt::WA_DeleteOnClose);
    move(50, 50);
    resize(340, 96);

    confirmButton_->setObjectName(QStringLiteral("按钮1"));
    confirmButton_->setGeometry(104, 32, 136, 32);

    lineChoice_->setObjectName(QStringLiteral("组合框1"));
    lineChoice_->setGeometry(40, 8, 264, 20);
    for (int index = 0; index < PlaybackLineTable::kLineCount; ++index) {
        lineChoice_->addItem(PlaybackLineTable::itemText(index));
    }
    // Opens with no line chosen: the user picks one before confirming.
    lineChoice_->setCurrentIndex(-1);

    connect(confirmButton_, &QPushButton::clicked, this, &LineWindow::onLineConfirmed);
}

void LineWindow::onLineConfirmed() {
    const int index = lineChoice_->currentIndex();
    if (!PlaybackLineTable::isLine(index)) {
        return;
    }
    if (prefixBox_ != nullptr) {
        prefixBox_->setText(lines_.prefix(index));
    }
    if (prompt_) {
        prompt_(QStringLiteral("更换线路成功！请重新选集！"));
    }
}

}  // namespace velmora::app
