#include "app/MessagePrompt.h"

#include <QMessageBox>

namespace velmora::app {

void showMessageBox(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QString(), text, QMessageBox::Ok, nullptr);
    box.exec();
}

}  // namespace velmora::app
