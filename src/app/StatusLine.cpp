/*
 * Builds the Chinese status texts and the label that shows them. The functions in status share no
 * state: each fills a fixed pattern and returns the string, and showing it is left to the caller.
 * Portal failures get their common opening from portalFailed, episode names come from episodeName
 * and times from clock, so a change in one of these reaches each text built on it.
 */
#include "app/StatusLine.h"

#include <algorithm>

#include "library/Records.h"

namespace velmora::app {

StatusLine::StatusLine(QWidget* parent) : QLabel(parent) {
    // Titles and labels are shown as a portal wrote them; with plain text, a tag inside one
    // appears as typed instead of being rendered.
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

QString portalChanged(const QString& portal, const QString& step) {
    return QStringLiteral("「%1」的网页似乎改版了（%2），不是没有这部片；请更新它的规则").arg(portal, step);
}

QString portalSilent(const QString& portal) {
    return QStringLiteral("「%1」没有回应").arg(portal);
}

QString portalsFound(const QString& title, int candidates, int portals) {
    // The text names the portals before the candidates, the reverse of the parameters: 12
    // candidates on 3 portals read 3 个网站找到 12 个结果.
    return QStringLiteral("「%1」：%2 个网站找到 %3 个结果")
        .arg(title, QString::number(portals), QString::number(candidates));
}

QString rulesNotLoaded(const QStringList& problems) {
    return QStringLiteral("有 %1 个网站规则没有载入：%2")
        .arg(QString::number(problems.size()), problems.join(QStringLiteral("；")));
}

QString searchPageFailed() {
    return portalFailed(QStringLiteral("搜索页面打不开"));
}

QString listPagesFailed() {
    return portalFailed(QStringLiteral("列表页面打不开。请点「⚙ 设置」（Ctrl+,）填写网站和线路的地址"));
}

namespace {

// 第 3 集 for a numbered episode, 「label」 for any other row.
QString episodeName(const QString& label) {
    bool numbered = false;
    // toInt takes the whole label or fails: "03" becomes 第 3 集, while "12.5" or an empty label is
    // quoted as it stands.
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

QString clock(double seconds) {
    // Whatever a page claimed, the text stays a time of day's length: beyond the longest episode it
    // reads as that.
    const auto whole =
        static_cast<long long>(seconds > 0 ? std::min(seconds, library::kLongestEpisodeSeconds) : 0);
    // The limit is applied before the cast, so even infinity converts to a valid number; NaN fails
    // seconds > 0 and reads 0:00, as a negative does. The fraction is cut, not rounded: 754.9
    // becomes 754, shown as 12:34.
    const long long hours = whole / 3600;
    // Minutes are padded to two digits only behind an hour: 3723 gives 1 hour, 62 % 60 = 2 minutes
    // and 3 seconds, so 1:02:03.
    const QString minutesSeconds =
        QStringLiteral("%1:%2")
            .arg(hours > 0 ? QStringLiteral("%1").arg(whole / 60 % 60, 2, 10, QLatin1Char('0'))
                           : QString::number(whole / 60))
            .arg(whole % 60, 2, 10, QLatin1Char('0'));
    return hours > 0 ? QStringLiteral("%1:%2").arg(hours).arg(minutesSeconds) : minutesSeconds;
}

QString resuming(const QString& label, double seconds) {
    return QStringLiteral("从 %1 继续播放%2").arg(clock(seconds), episodeName(label));
}

QString countdown(const QString& label, int seconds) {
    return QStringLiteral("%1 秒后播放%2（Esc 取消）").arg(QString::number(seconds), episodeName(label));
}

QString countdownCancelled() {
    return QStringLiteral("已取消自动播放下一集");
}

QString lastEpisode() {
    return QStringLiteral("已是最后一集");
}

QString firstEpisode() {
    return QStringLiteral("已是第一集");
}

QString lineFailed(const QString& line, const QString& nextLine) {
    return QStringLiteral("%1打不开，改用%2").arg(line, nextLine);
}

QString allLinesFailed(const QString& label) {
    return QStringLiteral("七条线路都打不开，没能播放%1").arg(episodeName(label));
}

QString noVideo() {
    return QStringLiteral("播放页面里没有找到视频，按键不起作用");
}

QString paused() {
    return QStringLiteral("已暂停");
}

QString playingAgain() {
    return QStringLiteral("继续播放");
}

QString jumped(double seconds) {
    return QStringLiteral("跳到 %1").arg(clock(seconds));
}

QString rate(double rate) {
    // Up to four significant digits, without trailing zeros: 1.25 stays 1.25 and 2.0 reads 2×.
    return QStringLiteral("倍速 %1×").arg(QString::number(rate, 'g', 4));
}

QString volume(double volume) {
    // volume is a fraction of 1. It is rounded because 0.29 * 100 falls just below 29 in floating
    // point, and cutting would show 28.
    return QStringLiteral("音量 %1%").arg(qRound(volume * 100));
}

QString openingMarked(double seconds) {
    return QStringLiteral("已记下：片头到 %1 结束").arg(clock(seconds));
}

QString endingMarked(double seconds) {
    return QStringLiteral("已记下：片尾从 %1 开始").arg(clock(seconds));
}

QString marksCleared() {
    return QStringLiteral("已清除这部片的片头片尾标记");
}

QString marksUnavailable() {
    return QStringLiteral("观看记录没有打开，片头片尾标记无法保存");
}

QString openingSkipped() {
    return QStringLiteral("已跳过片头");
}

QString addressRefused(const QString& scheme) {
    // The scheme is text of the page's choosing, so its length is capped to keep the line short.
    return QStringLiteral("已拒绝播放页面打开「%1:」地址").arg(scheme.left(32));
}

}  // namespace status

}  // namespace velmora::app
