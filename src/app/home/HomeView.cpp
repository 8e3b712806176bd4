#include "app/home/HomeView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "app/StatusLine.h"
#include "app/web/WebText.h"

namespace velmora::app {

namespace home {

QString episodeText(const QString& label) {
    bool numbered = false;
    const int episode = label.toInt(&numbered);
    return numbered ? QStringLiteral("第 %1 集").arg(episode) : label;
}

QString positionText(double position, double duration) {
    return duration > 0 ? QStringLiteral("%1 / %2").arg(status::clock(position), status::clock(duration))
                        : status::clock(position);
}

QString listedText(int listed) {
    return QStringLiteral("更新至第 %1 集").arg(listed);
}

}  // namespace home

namespace {

using namespace home;

// A card: the poster over three lines of text and the bar. Logical pixels; the painter scales them.
constexpr int kCardWidth = 138;
constexpr int kPosterWidth = 126;
constexpr int kPosterHeight = 173;  // the portal's 160 × 220, a little smaller
constexpr int kPadding = 6;
constexpr int kBarHeight = 4;

QString titleOf(const QModelIndex& index) {
    return gbkToQString(index.data(TitleRole).toByteArray().toStdString());
}

class CardDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& /*index*/) const override {
        const int line = option.fontMetrics.height();
        return {kCardWidth,
                kPadding + kPosterHeight + kPadding + 3 * line + kPadding + kBarHeight + kPadding};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        const QRect card = option.rect.adjusted(2, 2, -2, -2);
        const QPalette& palette = option.palette;
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        const bool focused = (option.state & QStyle::State_HasFocus) != 0;
        painter->setPen(Qt::NoPen);
        painter->setBrush(selected ? palette.highlight() : palette.alternateBase());
        painter->drawRoundedRect(card, 6, 6);
        if (focused) {
            painter->setPen(QPen(palette.highlight().color().darker(130), 2));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(card.adjusted(1, 1, -1, -1), 6, 6);
        }

        const QRect poster(card.left() + (card.width() - kPosterWidth) / 2, card.top() + kPadding - 2,
                           kPosterWidth, kPosterHeight);
        const auto image = index.data(PosterRole).value<QImage>();
        if (image.isNull()) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(palette.mid());
            painter->drawRoundedRect(poster, 4, 4);
        } else {
            // Fit keeping the aspect, centred in the poster's place.
            const QSize fitted = image.size().scaled(poster.size(), Qt::KeepAspectRatio);
            const QRect target(poster.left() + (poster.width() - fitted.width()) / 2,
                               poster.top() + (poster.height() - fitted.height()) / 2, fitted.width(),
                               fitted.height());
            painter->drawImage(target, image);
        }

        const QColor text = selected ? palette.highlightedText().color() : palette.text().color();
        const QFontMetrics& metrics = option.fontMetrics;
        const int line = metrics.height();
        QRect row(card.left() + kPadding, poster.bottom() + kPadding, card.width() - 2 * kPadding, line);
        QFont bold = option.font;
        bold.setBold(true);
        painter->setFont(bold);
        painter->setPen(text);
        painter->drawText(row, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(bold).elidedText(titleOf(index), Qt::ElideRight, row.width()));
        painter->setFont(option.font);
        const bool finished = index.data(FinishedRole).toBool();
        const QString label = gbkToQString(index.data(EpisodeRole).toByteArray().toStdString());
        row.translate(0, line);
        painter->drawText(
            row, Qt::AlignLeft | Qt::AlignVCenter,
            metrics.elidedText(episodeText(label) + (finished ? QStringLiteral(" · 已看完") : QString()),
                               Qt::ElideRight, row.width()));
        row.translate(0, line);
        const double position = index.data(PositionRole).toDouble();
        const double duration = index.data(DurationRole).toDouble();
        painter->drawText(row, Qt::AlignLeft | Qt::AlignVCenter,
                          finished ? QStringLiteral("播放下一集") : positionText(position, duration));

        const QRect bar(row.left(), row.bottom() + kPadding, row.width(), kBarHeight);
        painter->setPen(Qt::NoPen);
        painter->setBrush(palette.mid());
        painter->drawRoundedRect(bar, 2, 2);
        const double fraction =
            finished ? 1.0 : (duration > 0 ? std::clamp(position / duration, 0.0, 1.0) : 0.0);
        if (fraction > 0) {
            painter->setBrush(finished ? QColor(0x2e, 0x9d, 0x4f) : QColor(0x1a, 0x73, 0xe8));
            painter->drawRoundedRect(QRectF(bar.left(), bar.top(), bar.width() * fraction, bar.height()), 2,
                                     2);
        }
        painter->restore();
    }
};

class FollowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& /*index*/) const override {
        return {200, option.fontMetrics.height() + 12};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem plain = option;
        initStyleOption(&plain, index);
        plain.text.clear();
        QStyle* style = plain.widget != nullptr ? plain.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &plain, painter, plain.widget);

        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        const QColor text =
            selected ? option.palette.highlightedText().color() : option.palette.text().color();
        const QFontMetrics& metrics = option.fontMetrics;
        const QRect area = option.rect.adjusted(8, 0, -8, 0);
        const int listed = index.data(ListedRole).toInt();
        const QString right = listed > 0 ? listedText(listed) : QStringLiteral("尚未查看更新");
        const int rightWidth = metrics.horizontalAdvance(right);
        const bool isNew = index.data(NewRole).toBool();
        const int badge = metrics.height() + 6;
        painter->setPen(selected ? text : option.palette.placeholderText().color());
        painter->drawText(area, Qt::AlignRight | Qt::AlignVCenter, right);
        int titleRight = area.right() - rightWidth - 12;
        if (isNew) {
            const QRect mark(titleRight - badge, area.center().y() - metrics.height() / 2 - 1, badge,
                             metrics.height() + 2);
            painter->setPen(Qt::NoPen);
            painter->setBrush(QColor(0xd9, 0x30, 0x25));
            painter->drawRoundedRect(mark, 4, 4);
            painter->setPen(Qt::white);
            painter->drawText(mark, Qt::AlignCenter, QStringLiteral("新"));
            titleRight = mark.left() - 8;
        }
        painter->setPen(text);
        const QRect title(area.left(), area.top(), std::max(0, titleRight - area.left()), area.height());
        painter->drawText(title, Qt::AlignLeft | Qt::AlignVCenter,
                          metrics.elidedText(titleOf(index), Qt::ElideRight, title.width()));
        painter->restore();
    }
};

QLabel* header(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 1.25);
    font.setBold(true);
    label->setFont(font);
    return label;
}

QByteArray bytes(const std::string& text) {
    return {text.data(), static_cast<qsizetype>(text.size())};
}

}  // namespace

HomeView::HomeView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("主页"));
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(8);

    cardsHeader_ = header(QStringLiteral("继续观看"), this);
    cards_ = new QListView(this);
    cards_->setObjectName(QStringLiteral("继续观看"));
    cards_->setViewMode(QListView::IconMode);
    cards_->setFlow(QListView::LeftToRight);
    cards_->setWrapping(true);
    cards_->setResizeMode(QListView::Adjust);
    cards_->setMovement(QListView::Static);
    cards_->setUniformItemSizes(true);
    cards_->setSpacing(4);
    cards_->setSelectionMode(QAbstractItemView::SingleSelection);
    cards_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cards_->setContextMenuPolicy(Qt::CustomContextMenu);
    cards_->setItemDelegate(new CardDelegate(cards_));
    cards_->setFrameShape(QFrame::NoFrame);
    cardModel_ = new QStandardItemModel(this);
    cards_->setModel(cardModel_);
    cards_->installEventFilter(this);

    followsHeader_ = header(QStringLiteral("追番"), this);
    follows_ = new QListView(this);
    follows_->setObjectName(QStringLiteral("追番"));
    follows_->setUniformItemSizes(true);
    follows_->setSelectionMode(QAbstractItemView::SingleSelection);
    follows_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    follows_->setContextMenuPolicy(Qt::CustomContextMenu);
    follows_->setItemDelegate(new FollowDelegate(follows_));
    followModel_ = new QStandardItemModel(this);
    follows_->setModel(followModel_);
    follows_->installEventFilter(this);

    layout->addWidget(cardsHeader_);
    layout->addWidget(cards_, 3);
    layout->addWidget(followsHeader_);
    layout->addWidget(follows_, 2);
    setTabOrder(cards_, follows_);
    setFocusProxy(cards_);

    // A click opens, and so does Enter (the event filter); not activated, which some styles also raise
    // on a single click and which would open twice.
    connect(cards_, &QAbstractItemView::clicked, this, &HomeView::openCard);
    connect(follows_, &QAbstractItemView::clicked, this, &HomeView::openFollow);
    connect(cards_, &QWidget::customContextMenuRequested, this, &HomeView::showCardMenu);
    connect(follows_, &QWidget::customContextMenuRequested, this, &HomeView::showFollowMenu);
}

void HomeView::setCards(const std::vector<library::EpisodeRecord>& cards) {
    cardModel_->clear();
    QList<QByteArray> wanted;
    for (const library::EpisodeRecord& card : cards) {
        auto* item = new QStandardItem;
        const QByteArray title = bytes(card.title);
        item->setData(title, TitleRole);
        item->setData(bytes(card.episode), EpisodeRole);
        item->setData(card.position, PositionRole);
        item->setData(card.duration, DurationRole);
        item->setData(card.finished, FinishedRole);
        // The accessible text: what the card says.
        item->setData(gbkToQString(card.title) + QStringLiteral("，") +
                          episodeText(gbkToQString(card.episode)) + QStringLiteral("，") +
                          positionText(card.position, card.duration),
                      Qt::AccessibleTextRole);
        if (const auto poster = posters_.constFind(title); poster != posters_.constEnd()) {
            item->setData(*poster, PosterRole);
        } else {
            wanted.append(title);
        }
        cardModel_->appendRow(item);
    }
    cardsHeader_->setVisible(true);
    if (!wanted.isEmpty()) {
        emit postersWanted(wanted);
    }
}

void HomeView::setFollows(const std::vector<library::FollowRecord>& follows) {
    followModel_->clear();
    for (const library::FollowRecord& follow : follows) {
        auto* item = new QStandardItem;
        item->setData(bytes(follow.title), TitleRole);
        item->setData(follow.listedCount, ListedRole);
        item->setData(follow.hasNew(), NewRole);
        item->setData(gbkToQString(follow.title) + QStringLiteral("，") +
                          home::listedText(follow.listedCount) +
                          (follow.hasNew() ? QStringLiteral("，新") : QString()),
                      Qt::AccessibleTextRole);
        followModel_->appendRow(item);
    }
}

void HomeView::setPoster(const QByteArray& title, const QImage& poster) {
    posters_.insert(title, poster);
    for (int row = 0; row < cardModel_->rowCount(); ++row) {
        QStandardItem* item = cardModel_->item(row);
        if (item->data(TitleRole).toByteArray() == title) {
            item->setData(poster, PosterRole);
        }
    }
}

void HomeView::openCard(const QModelIndex& index) {
    if (!index.isValid()) {
        return;
    }
    emit cardOpened(index.data(TitleRole).toByteArray(), index.data(EpisodeRole).toByteArray(),
                    index.data(FinishedRole).toBool());
}

void HomeView::openFollow(const QModelIndex& index) {
    if (index.isValid()) {
        emit followOpened(index.data(TitleRole).toByteArray());
    }
}

bool HomeView::eventFilter(QObject* watched, QEvent* event) {
    const int key = event->type() == QEvent::KeyPress ? static_cast<QKeyEvent*>(event)->key() : 0;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (watched == cards_) {
            openCard(cards_->currentIndex());
            return true;
        }
        if (watched == follows_) {
            openFollow(follows_->currentIndex());
            return true;
        }
    }
    if (key == Qt::Key_Delete) {
        if (watched == cards_ && cards_->currentIndex().isValid()) {
            const QByteArray title = cards_->currentIndex().data(TitleRole).toByteArray();
            cardModel_->removeRow(cards_->currentIndex().row());
            emit cardRemoved(title);
            return true;
        }
        if (watched == follows_ && follows_->currentIndex().isValid()) {
            emit unfollowRequested(follows_->currentIndex().data(TitleRole).toByteArray());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void HomeView::showCardMenu(const QPoint& position) {
    const QModelIndex index = cards_->indexAt(position);
    if (!index.isValid()) {
        return;
    }
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("继续观看菜单"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QByteArray title = index.data(TitleRole).toByteArray();
    menu->addAction(QStringLiteral("继续播放"), this,
                    [this, index = QPersistentModelIndex(index)] { openCard(index); });
    menu->addAction(QStringLiteral("从继续观看中移除（Delete）"), this, [this, title] {
        for (int row = 0; row < cardModel_->rowCount(); ++row) {
            if (cardModel_->item(row)->data(TitleRole).toByteArray() == title) {
                cardModel_->removeRow(row);
                break;
            }
        }
        emit cardRemoved(title);
    });
    menu->popup(cards_->viewport()->mapToGlobal(position));
}

void HomeView::showFollowMenu(const QPoint& position) {
    const QModelIndex index = follows_->indexAt(position);
    if (!index.isValid()) {
        return;
    }
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("追番菜单"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QByteArray title = index.data(TitleRole).toByteArray();
    menu->addAction(QStringLiteral("打开"), this, [this, title] { emit followOpened(title); });
    menu->addAction(QStringLiteral("取消追番（Delete）"), this,
                    [this, title] { emit unfollowRequested(title); });
    menu->popup(follows_->viewport()->mapToGlobal(position));
}

}  // namespace velmora::app
