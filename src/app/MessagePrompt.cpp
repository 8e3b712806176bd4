#include "app/MessagePrompt.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace velmora::app {

void showMessageBox(const QString& text) {
    auto* box = new QMessageBox(QMessageBox::NoIcon, QString(), text, QMessageBox::Ok, nullptr);
    box->setWindowModality(Qt::NonModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Only the main window keeps the program running; an open box must not outlive it.
    box->setAttribute(Qt::WA_QuitOnClose, false);
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, box, &QWidget::close);
    box->show();
}

}  // namespace velmora::app
