#pragma once

#include <QLabel>
#include <QString>
#include <QStringList>

namespace velmora::app {

// The strip below the controls: what the program is doing and how the last action ended, one line of
// plain text. Setting it never blocks and never asks anything.
class StatusLine : public QLabel {
    Q_OBJECT

public:
    explicit StatusLine(QWidget* parent = nullptr);

    void setStatus(const QString& text) { setText(text); }
};

// The status texts. Titles and labels appear as the portal wrote them, inside 「」.
namespace status {

// 正在搜索「title」…
QString searching(const QString& title);
// 「title」：找到 N 集
QString found(const QString& title, int rows);
// 没有找到「title」
QString nothingFound(const QString& title);
// 网站没有响应：712 服务器未响应! (the numbered failure text of the request)
QString portalFailed(const QString& failure);
// 网站没有响应：搜索页面打不开 (the loader view could not load the search page)
QString searchPageFailed();
// A portal read by a rule: a step found nothing where the rule's fixtures found something.
QString portalChanged(const QString& portal, const QString& step);
QString portalSilent(const QString& portal);  // 「青柚影视」没有回应
// A search on several portals: candidates found on how many portals.
QString portalsFound(const QString& title, int candidates, int portals);
// Rule files that did not load, each as FILE:LINE:COLUMN: reason.
QString rulesNotLoaded(const QStringList& problems);
// Neither list page of the main site could be fetched at start-up: names the settings dialog.
QString listPagesFailed();
// 正在用主线路2播放第 3 集 for a numbered episode; 正在用主线路2播放「label」 for any other row.
QString playing(const QString& label, const QString& line);
// 已拒绝播放页面打开「data:」地址 (a page asked for a new window at an address that is not a web address)
QString addressRefused(const QString& scheme);
// 从 12:34 继续播放第 3 集 for a numbered episode; 从 12:34 继续播放「label」 for any other row. An hour or
// more reads 1:02:03.
QString resuming(const QString& label, double seconds);
// 12:34, or 1:02:03 for an hour or more.
QString clock(double seconds);

// The player keys and what follows an episode.
// 5 秒后播放第 4 集（Esc 取消）
QString countdown(const QString& label, int seconds);
QString countdownCancelled();  // 已取消自动播放下一集
QString lastEpisode();         // 已是最后一集
QString firstEpisode();        // 已是第一集
// 主线路打不开，改用主线路1 (the line window's item texts)
QString lineFailed(const QString& line, const QString& nextLine);
// 七条线路都打不开，没能播放第 3 集
QString allLinesFailed(const QString& label);
QString noVideo();       // the keys found no video they can reach in the player page
QString paused();        // 已暂停
QString playingAgain();  // 继续播放
// 跳到 12:34
QString jumped(double seconds);
// 倍速 1.5×
QString rate(double rate);
// 音量 70%
QString volume(double volume);
QString openingMarked(double seconds);  // 已记下：片头到 1:30 结束
QString endingMarked(double seconds);   // 已记下：片尾从 21:40 开始
QString marksCleared();                 // 已清除这部片的片头片尾标记
QString openingSkipped();               // 已跳过片头
QString marksUnavailable();             // the library is not open: marks cannot be kept

}  // namespace status

}  // namespace velmora::app
