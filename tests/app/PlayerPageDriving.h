#pragma once

// Driving a real page in the web player tests: a value read from the page, clicks until something
// happened, a load awaited, a player view of its own.

#include <QApplication>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "app/AppHarness.h"
#include "app/web/DialogAllowance.h"
#include "app/web/HtmlView.h"
#include "app/web/PlayerPage.h"
#include "app/web/QtWindowSystem.h"

namespace velmora::app::testing {

// Runs js in the page's own world and waits for its value.
inline QVariant evaluate(QWebEnginePage* page, const QString& js) {
    auto result = std::make_shared<std::optional<QVariant>>();
    page->runJavaScript(js, [result](const QVariant& value) { *result = value; });
    if (!QTest::qWaitFor([&] { return result->has_value(); }, kLoadTimeoutMs)) {
        return {};
    }
    return **result;
}

// Clicks the middle of the page's view until done() holds: the first clicks may reach a page that has
// not drawn yet.
inline bool clickUntil(QWebEnginePage* page, const std::function<bool()>& done) {
    for (int attempt = 0; attempt < 40 && !done(); ++attempt) {
        QWebEngineView* view = QWebEngineView::forPage(page);
        QWidget* target = view->focusProxy() != nullptr ? view->focusProxy() : view;
        QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
        if (QTest::qWaitFor(done, 500)) {
            return true;
        }
    }
    return done();
}

inline bool loaded(QWebEnginePage* page, const QString& path) {
    return QTest::qWaitFor([&] { return page->url().path() == path && !page->isLoading(); }, kLoadTimeoutMs);
}

// A player view of its own in a shown top-level window.
struct PlayerView {
    explicit PlayerView(QSize size, PlayerPage::Now now = &DialogAllowance::Clock::now) {
        top.resize(size);
        view = new HtmlView(windows, &top, [now](QObject* owner) { return new PlayerPage(owner, now); });
        page = static_cast<PlayerPage*>(view->page());
        view->setGeometry(top.rect());
        top.show();
    }
    QtWindowSystem windows;
    QWidget top;
    HtmlView* view;
    PlayerPage* page;
};

}  // namespace velmora::app::testing
