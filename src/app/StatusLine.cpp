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
    return QStringLiteral("「%1」：找到 %2 集").arg(title).arg(rows);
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

QString playing(const QString& label, const QString& line) {
    bool numbered = false;
    const int episode = label.toInt(&numbered);
    if (numbered) {
        return QStringLiteral("正在用%1播放第 %2 集").arg(line).arg(episode);
    }
    return QStringLiteral("正在用%1播放「%2」").arg(line, label);
}

}  // namespace status

}  // namespace velmora::app
