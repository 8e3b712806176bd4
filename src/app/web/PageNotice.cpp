/*
 * Keeps one message bar per view, found again as a direct child by its object name, so callers
 * hold no pointer to it. show() creates or reuses the bar and passes the text to setMessage();
 * that, expand() and a resize of the view all end in fitToView(), which picks the layout by
 * whether fullText_ exists.
 */
#include "app/web/PageNotice.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>
#include <algorithm>

#include "app/web/NoticeText.h"

namespace velmora::app {

namespace {

// Both the lookup key of show() and dismiss() and the id in the constructor's style sheet; change
// them together.
const QString kName = QStringLiteral("pageNotice");

}  // namespace

PageNotice::PageNotice(QWidget* view)
    : QFrame(view), label_(new QLabel(this)), expand_(new QToolButton(this)), close_(new QToolButton(this)) {
    setObjectName(kName);
    setAutoFillBackground(true);
    setFrameShape(QFrame::StyledPanel);
    // The id keeps the style off child frames: a QLabel is a QFrame too.
    setStyleSheet(QStringLiteral("QFrame#pageNotice{background:#fff8d0;border-bottom:1px solid #c8b560}"));
    label_->setObjectName(QStringLiteral("pageNoticeLines"));
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(false);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The label never asks for more width than the bar has: its lines are cut to fit.
    label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    expand_->setObjectName(QStringLiteral("pageNoticeExpand"));
    expand_->setText(QStringLiteral("全文"));
    expand_->setToolTip(QStringLiteral("显示全文"));
    expand_->setAutoRaise(true);
    connect(expand_, &QToolButton::clicked, this, &PageNotice::expand);
    close_->setText(QStringLiteral("×"));
    close_->setAutoRaise(true);
    // Deferred, because the button still emitting the click is a child of this bar.
    connect(close_, &QToolButton::clicked, this, &QObject::deleteLater);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 4, 4);
    layout->addWidget(label_, 1);
    layout->addWidget(expand_, 0, Qt::AlignTop);
    layout->addWidget(close_, 0, Qt::AlignTop);
    // No layout of the view holds the bar, so it has to watch for size changes itself.
    view->installEventFilter(this);
}

void PageNotice::show(QWidget* view, const QString& text) {
    auto* notice = view->findChild<PageNotice*>(kName, Qt::FindDirectChildrenOnly);
    if (notice == nullptr) {
        notice = new PageNotice(view);
    }
    notice->setMessage(text);
    // Qualified because the static show() hides the inherited one.
    notice->QFrame::show();
    notice->raise();
}

void PageNotice::dismiss(QWidget* view) {
    delete view->findChild<PageNotice*>(kName, Qt::FindDirectChildrenOnly);
}

QString PageNotice::shownLines() const {
    return label_->text();
}

void PageNotice::setMessage(const QString& text) {
    text_ = withVisibleBidiMarks(text);
    // A new message collapses an expanded bar. fullText_ must be null before fitToView(), which
    // otherwise keeps the expanded size and never cuts the new text.
    if (fullText_ != nullptr) {
        delete fullText_;
        fullText_ = nullptr;
        label_->show();
    }
    fitToView();
}

void PageNotice::expand() {
    if (fullText_ != nullptr) {
        return;
    }
    fullText_ = new QPlainTextEdit(this);
    fullText_->setObjectName(QStringLiteral("pageNoticeText"));
    fullText_->setReadOnly(true);
    fullText_->setFrameShape(QFrame::NoFrame);
    fullText_->setPlainText(text_);
    label_->hide();
    expand_->hide();
    // Index 0 puts the box where the hidden label was, left of the buttons. The cast relies on the
    // constructor's QHBoxLayout.
    static_cast<QHBoxLayout*>(layout())->insertWidget(0, fullText_, 1);
    fullText_->show();
    fitToView();
}

bool PageNotice::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && event->type() == QEvent::Resize) {
        fitToView();
    }
    return QFrame::eventFilter(watched, event);
}

// The lines are cut for the width the label gets beside the buttons; the bar is as tall as they are.
void PageNotice::fitToView() {
    const QWidget* view = parentWidget();
    const int width = view->width();
    if (fullText_ != nullptr) {
        setGeometry(0, 0, width, std::max(view->height() / 2, sizeHint().height()));
        return;
    }
    const QMargins margins = layout()->contentsMargins();
    // Room for the expand button is kept even while it is hidden, so showing it does not change
    // the cut. With a view 800 wide, buttons of 60 and 20 and spacing 6, this is 92 and the label
    // gets 800 - 8 - 4 - 92 = 696.
    const int buttons = expand_->sizeHint().width() + close_->sizeHint().width() + 2 * layout()->spacing();
    const int labelWidth = std::max(width - margins.left() - margins.right() - buttons, 1);
    const ElidedText shown = elideToLines(text_, label_->font(), labelWidth, kLines);
    label_->setText(shown.lines);
    expand_->setVisible(shown.elided);
    // Last, since the size hint depends on the text and the button set just before.
    setGeometry(0, 0, width, sizeHint().height());
}

}  // namespace velmora::app
