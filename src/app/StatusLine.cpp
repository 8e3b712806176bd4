#include "app/StatusLine.h"

namespace velmora::app {

StatusLine::StatusLine(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setAttribute(Qt::WA_TranslucentBackground);
}

namespace status {

QString searching(const QString& title) {
    return QStringLiteral("正在搜索「%1」…").arg(title);
}

QString found(const QString& title, int rows) {
    // One arg() call: a title holding "%1" or "%2" is not read as a further place marker.
    return QStringLiteral("「%1」：找到 %2 集").arg(title, QString::number(rows));
}

QString nothingFound(const QString& title) {
    return QStringLiteral("没有找到「%1」").arg(title);
}

QString portalFailed(const QString& failure) {
    return QStringLiteral("网站没有响应：%1").arg(failure);
}

QString searchPageFailed() {
    return portalFailed(QStringLiteral("搜索页面打不开"));
}

QString listPagesFailed() {
    return portalFailed(QStringLiteral("列表页面打不开。请点「设置」（Ctrl+,）填写网站和线路的地址"));
}

namespace {

// 第 3 集 for a numbered episode, 「label」 for any other row.
QString episodeName(const QString& label) {
    bool numbered = false;
    const int episode = label.toInt(&numbered);
    if (numbered) {
        return QStringLiteral("第 %1 集").arg(episode);
    }
    return QStringLiteral("「%1」").arg(label);
}

}  // namespace

QString playing(const QString& label, const QString& line) {
    return QStringLiteral("正在用%1播放%2").arg(line, episodeName(label));
}

QString resuming(const QString& label, double seconds) {
    const auto whole = static_cast<long long>(seconds > 0 ? seconds : 0);
    const long long hours = whole / 3600;
    const QString minutesSeconds =
        QStringLiteral("%1:%2")
            .arg(hours > 0 ? QStringLiteral("%1").arg(whole / 60 % 60, 2, 10, QLatin1Char('0'))
                           : QString::number(whole / 60))
            .arg(whole % 60, 2, 10, QLatin1Char('0'));
    const QString clock = hours > 0 ? QStringLiteral("%1:%2").arg(hours).arg(minutesSeconds) : minutesSeconds;
    return QStringLiteral("从 %1 继续播放%2").arg(clock, episodeName(label));
}

QString addressRefused(const QString& scheme) {
    return QStringLiteral("已拒绝播放页面打开「%1:」地址").arg(scheme.left(32));
}

}  // namespace status

}  // namespace velmora::app
