#pragma once

// The page of the hidden loader view: it is never seen or heard. Its sound is muted, and it opens no
// window, goes fullscreen never and raises no dialog (alert does nothing, confirm and prompt are
// answered as cancelled); a leave-page question is answered "leave", so a search is never held up.

#include <QWebEnginePage>

namespace velmora::app {

class LoaderPage : public QWebEnginePage {
    Q_OBJECT

public:
    explicit LoaderPage(QObject* parent = nullptr);

protected:
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg, const QString& defaultValue,
                          QString* result) override;
};

}  // namespace velmora::app
