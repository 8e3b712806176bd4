#pragma once

// The program's logging categories, one per area of the core's log port (base::kLogAreaNames):
// velmora.session, velmora.http, ... Warnings and info lines print by default;
// QT_LOGGING_RULES="velmora.*.debug=true" turns on the debug detail, "velmora.*.info=false" quiets the
// info lines.

#include <QLoggingCategory>

#include "base/Log.h"

namespace velmora::app {

const QLoggingCategory& logCategory(base::LogArea area);

// Binds the core's log port to the categories for its lifetime (one per process, held by runProgram).
class QtLogBinding final : public base::LogSink {
public:
    QtLogBinding();
    ~QtLogBinding() override;
    QtLogBinding(const QtLogBinding&) = delete;
    QtLogBinding& operator=(const QtLogBinding&) = delete;

    bool enabled(base::LogArea area, base::LogLevel level) const override;
    void write(base::LogArea area, base::LogLevel level, std::string_view message) override;
};

}  // namespace velmora::app
