#pragma once

// The engine asks whether to leave a page that has a leave-page handler through the same call as a
// script's confirm(), with a text of its own; this tells the two apart.

#include <QString>

namespace velmora::app {

bool isLeavePageQuestion(const QString& message);

}  // namespace velmora::app
