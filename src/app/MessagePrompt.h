#pragma once

#include <QString>
#include <functional>

namespace velmora::app {

// Shows a message to the user. The windows take one of these so that a test can answer the message
// instead of facing a real box.
using MessagePrompt = std::function<void(const QString& text)>;

// The real one: a message box with an OK button only, no icon, no title and no owner window. It returns
// at once and blocks no window: a modal box would hold back the main window's close until the user
// dismissed it. The box closes by itself when the program ends.
void showMessageBox(const QString& text);

}  // namespace velmora::app
