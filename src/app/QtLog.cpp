/*
 * Routes the core's log port into Qt's logging categories. While a QtLogBinding exists, enabled()
 * and write() both pick the category through logCategory(), so a message is tested and printed
 * under the same filter rules. Each category starts at info level, which leaves debug messages off
 * until a rule turns them on.
 */
#include "app/QtLog.h"

#include <QString>

namespace velmora::app {

namespace {
Q_LOGGING_CATEGORY(sessionLog, "velmora.session", QtInfoMsg)
Q_LOGGING_CATEGORY(httpLog, "velmora.http", QtInfoMsg)
Q_LOGGING_CATEGORY(webLog, "velmora.web", QtInfoMsg)
Q_LOGGING_CATEGORY(scrapeLog, "velmora.scrape", QtInfoMsg)
Q_LOGGING_CATEGORY(settingsLog, "velmora.settings", QtInfoMsg)
Q_LOGGING_CATEGORY(libraryLog, "velmora.library", QtInfoMsg)
Q_LOGGING_CATEGORY(playerLog, "velmora.player", QtInfoMsg)
}  // namespace

const QLoggingCategory& logCategory(base::LogArea area) {
    switch (area) {
        case base::LogArea::Session:
            return sessionLog();
        case base::LogArea::Http:
            return httpLog();
        case base::LogArea::Web:
            return webLog();
        case base::LogArea::Scrape:
            return scrapeLog();
        case base::LogArea::Settings:
            return settingsLog();
        case base::LogArea::Library:
            return libraryLog();
        case base::LogArea::Player:
            return playerLog();
    }
    // Reached just for a value outside the enumeration; the switch has no default, so compilers
    // can warn about an area left out.
    return sessionLog();
}

QtLogBinding::QtLogBinding() {
    base::bindLog(this);
}

// Unbinds rather than restoring an earlier sink, so two bindings at once would leave the port
// empty as soon as one goes.
QtLogBinding::~QtLogBinding() {
    base::bindLog(nullptr);
}

bool QtLogBinding::enabled(base::LogArea area, base::LogLevel level) const {
    const QLoggingCategory& category = logCategory(area);
    switch (level) {
        case base::LogLevel::Debug:
            return category.isDebugEnabled();
        case base::LogLevel::Info:
            return category.isInfoEnabled();
        case base::LogLevel::Warning:
            return category.isWarningEnabled();
    }
    return false;
}

void QtLogBinding::write(base::LogArea area, base::LogLevel level, std::string_view message) {
    const QLoggingCategory& category = logCategory(area);
    // The size is passed because a string_view need not end in a null byte.
    const QString text = QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size()));
    switch (level) {
        case base::LogLevel::Debug:
            // noquote() keeps QDebug from putting the text in quotes and escaping characters in
            // it.
            qCDebug(category).noquote() << text;
            break;
        case base::LogLevel::Info:
            qCInfo(category).noquote() << text;
            break;
        case base::LogLevel::Warning:
            qCWarning(category).noquote() << text;
            break;
    }
}

}  // namespace velmora::app
