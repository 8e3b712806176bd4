#pragma once

#include <QLabel>
#include <QString>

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
// Neither list page of the main site could be fetched at start-up: names the settings dialog.
QString listPagesFailed();
// 正在用主线路2播放第 3 集 for a numbered episode; 正在用主线路2播放「label」 for any other row.
QString playing(const QString& label, const QString& line);
// 已拒绝播放页面打开「data:」地址 (a page asked for a new window at an address that is not a web address)
QString addressRefused(const QString& scheme);
// 从 12:34 继续播放第 3 集 for a numbered episode; 从 12:34 继续播放「label」 for any other row. An hour or
// more reads 1:02:03.
QString resuming(const QString& label, double seconds);

}  // namespace status

}  // namespace velmora::app
