#pragma once

#include <QString>
#include <functional>

namespace velmora::app {

// Shows a message and returns once the user has dismissed it. The windows take one of these so that a
// test can answer the message instead of facing a real modal box.
using MessagePrompt = std::function<void(const QString& text)>;

// The real one: a message box with an OK button only, no icon, no title and no owner window.
void showMessageBox(const QString& text);

}  // namespace velmora::app
