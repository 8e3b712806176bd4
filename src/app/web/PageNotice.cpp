#include "app/web/PageNotice.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace velmora::app {

namespace {

const QString kName = QStringLiteral("pageNotice");

}  // namespace

PageNotice::PageNotice(QWidget* view) : QFrame(view), label_(new QLabel(this)) {
    setObjectName(kName);
    setAutoFillBackground(true);
    setFrameShape(QFrame::StyledPanel);
    setStyleSheet(QStringLiteral("QFrame#pageNotice{background:#fff8d0;border-bottom:1px solid #c8b560}"));
    label_->setWordWrap(true);
    label_->setTextFormat(Qt::PlainText);
    auto* close = new QToolButton(this);
    close->setText(QStringLiteral("×"));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, &QObject::deleteLater);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 4, 4);
    layout->addWidget(label_, 1);
    layout->addWidget(close, 0, Qt::AlignTop);
    view->installEventFilter(this);
}

void PageNotice::show(QWidget* view, const QString& text) {
    auto* notice = view->findChild<PageNotice*>(kName, Qt::FindDirectChildrenOnly);
    if (notice == nullptr) {
        notice = new PageNotice(view);
    }
    notice->label_->setText(text);
    notice->fitToView();
    notice->QFrame::show();
    notice->raise();
}

void PageNotice::dismiss(QWidget* view) {
    delete view->findChild<PageNotice*>(kName, Qt::FindDirectChildrenOnly);
}

QString PageNotice::text() const {
    return label_->text();
}

bool PageNotice::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && event->type() == QEvent::Resize) {
        fitToView();
    }
    return QFrame::eventFilter(watched, event);
}

void PageNotice::fitToView() {
    const int width = parentWidget()->width();
    setGeometry(0, 0, width, heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height());
}

}  // namespace velmora::app
