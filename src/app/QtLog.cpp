/*
 * Routes the core's log calls into Qt's logging categories. The binding registers itself with
 * base's log port when it is made and unregisters when it goes; in between, the state of an area's
 * category decides whether a message is wanted, and the text goes out at the matching Qt level.
 */
#include "app/QtLog.h"

#include <QString>
#include <memory>
#include <string>

namespace velmora::app {

namespace {

// One category per entry of base's area table, made on first use; info and above print by default.
struct Categories {
    // Declared before categories, so destroyed after them: each category points at the characters
    // of its name.
    std::array<std::string, base::kLogAreaNames.size()> names;
    std::array<std::unique_ptr<QLoggingCategory>, base::kLogAreaNames.size()> categories;

    Categories() {
        for (std::size_t index = 0; index < names.size(); ++index) {
            // The category keeps the pointer: the name lives as long as it does.
            names.at(index) = "velmora." + std::string(base::kLogAreaNames.at(index));
            categories.at(index) = std::make_unique<QLoggingCategory>(names.at(index).c_str(), QtInfoMsg);
        }
    }
};

}  // namespace

const QLoggingCategory& logCategory(base::LogArea area) {
    static const Categories all;
    const auto index = static_cast<std::size_t>(area);
    // An area beyond the table falls back to the first category instead of throwing from at().
    return *all.categories.at(index < all.categories.size() ? index : 0);
}

QtLogBinding::QtLogBinding() {
    base::bindLog(this);
}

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
    // Reached only by a value that is none of the three levels; write drops such a message too.
    return false;
}

void QtLogBinding::write(base::LogArea area, base::LogLevel level, std::string_view message) {
    const QLoggingCategory& category = logCategory(area);
    const QString text = QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size()));
    switch (level) {
        case base::LogLevel::Debug:
            // Without noquote, QDebug would put the text in quotation marks and escape its special
            // characters.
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
