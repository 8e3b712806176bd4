#include "app/web/LeavePageQuestion.h"

#include <QCoreApplication>

namespace velmora::app {

bool isLeavePageQuestion(const QString& message) {
    // Looked up as the engine looks it up, so a loaded translation changes both alike.
    return message ==
           QCoreApplication::translate(
               "QWebEnginePage",
               "Are you sure you want to leave this page? Changes that you made may not be saved.");
}

}  // namespace velmora::app
