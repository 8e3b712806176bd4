/*
 * Builds the settings window and carries edits from its fields to the store. The constructor makes
 * one row per settings key and records each field's starting value in shown_; checkField compares
 * with that to explain a problem or an environment override beside the field, and save hands the
 * store the keys that differ. The portal list has its own path: showPortals fills it and takes a
 * snapshot, and save compares the whole list with that. A successful save moves both records
 * forward, so the next one starts from what was written.
 */
#include "app/SettingsDialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/PlaybackLineTable.h"

namespace velmora::app {

namespace {

QString captionOf(int key) {
    if (key == hosts::kSearchHostIndex) {
        return QStringLiteral("搜索网站");
    }
    if (key == hosts::kMainHostIndex) {
        return QStringLiteral("主网站（左侧菜单）");
    }
    if (key < hosts::kHostCount) {
        return PlaybackLineTable::itemText(key - hosts::kFirstLineHostIndex);
    }
    if (key == settings::kRecordHistoryKey) {
        return QStringLiteral("记录观看历史");
    }
    if (key == settings::kNextEpisodeKey) {
        return QStringLiteral("自动播放下一集");
    }
    return QStringLiteral("下一集倒计时（秒）");
}

QString keyName(int key) {
    return QString::fromStdString(settings::keyPath(key));
}

}  // namespace

// environment_ is computed from loaded_, so loaded_ has to be declared before it in the class,
// whatever the order written here.
SettingsDialog::SettingsDialog(SettingsStore& store, QWidget* parent)
    : QWidget(parent, Qt::Window),
      store_(store),
      loaded_(store.readFile()),
      environment_(settings::withEnvironment(loaded_, store.environment())) {
    setObjectName(QStringLiteral("设置"));
    setWindowTitle(QStringLiteral("设置"));
    // Closing deletes the window: it must be made with new, and edits not yet saved go with it.
    setAttribute(Qt::WA_DeleteOnClose);

    auto* file = new QLabel(QStringLiteral("设置文件：%1").arg(QString::fromStdString(loaded_.path)), this);
    file->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* hint = new QLabel(QStringLiteral("网站和线路填“主机”或“主机:端口”，例如 www.example.com 或 "
                                           "192.168.1.5:8080。保存后立即生效。"),
                            this);
    hint->setWordWrap(true);

    auto* grid = new QGridLayout;
    // The key is also the grid row. The reason label is made after its field, so nothing may run
    // checkField for a key until this loop has passed it.
    for (int key = 0; key < settings::kKeyCount; ++key) {
        auto* caption = new QLabel(captionOf(key), this);
        QWidget* field = fieldFor(key, this);
        field->setObjectName(keyName(key));
        caption->setBuddy(field);
        auto* reason = new QLabel(this);
        reason->setObjectName(keyName(key) + QStringLiteral(".reason"));
        reason->setWordWrap(true);
        reason->setTextFormat(Qt::PlainText);
        // showReason works out the label's height for this width.
        reason->setMinimumWidth(300);
        reasons_.at(static_cast<std::size_t>(key)) = reason;
        grid->addWidget(caption, key, 0);
        grid->addWidget(field, key, 1);
        grid->addWidget(reason, key, 2);
    }
    grid->setColumnStretch(2, 1);

    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("设置提示"));
    message_->setWordWrap(true);
    if (!settings::maySave(loaded_.state)) {
        message_->setText(QString::fromStdString(settings::describeProblem(loaded_)));
    }
    saveButton_ = new QPushButton(QStringLiteral("保存"), this);
    saveButton_->setObjectName(QStringLiteral("保存"));
    saveButton_->setDefault(true);
    auto* closeButton = new QPushButton(QStringLiteral("关闭"), this);
    closeButton->setObjectName(QStringLiteral("关闭"));
    connect(saveButton_, &QPushButton::clicked, this, &SettingsDialog::save);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
    // A plain QWidget, unlike QDialog, does not close on Escape by itself.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    // 网站: the portals the chooser offers, and the rules that did not load.
    auto* portalBox =
        new QGroupBox(QStringLiteral("网站（勾选的出现在搜索框旁的选择里，上下调整次序）"), this);
    portals_ = new QListWidget(portalBox);
    portals_->setObjectName(QStringLiteral("网站列表"));
    portals_->setMinimumHeight(90);
    auto* up = new QPushButton(QStringLiteral("上移"), portalBox);
    up->setObjectName(QStringLiteral("网站上移"));
    auto* down = new QPushButton(QStringLiteral("下移"), portalBox);
    down->setObjectName(QStringLiteral("网站下移"));
    // Taking the item out hands its ownership to this code until insertItem gives it back. Row 0
    // moved by -1 would go to -1, and with nothing selected the row is -1 already: both leave the
    // list alone. The moved item is made current again, so that repeated clicks carry the same one
    // further.
    const auto move = [this](int by) {
        const int row = portals_->currentRow();
        const int to = row + by;
        if (row < 0 || to < 0 || to >= portals_->count()) {
            return;
        }
        QListWidgetItem* item = portals_->takeItem(row);
        portals_->insertItem(to, item);
        portals_->setCurrentRow(to);
    };
    connect(up, &QPushButton::clicked, this, [move] { move(-1); });
    connect(down, &QPushButton::clicked, this, [move] { move(1); });
    ruleProblems_ = new QLabel(portalBox);
    ruleProblems_->setObjectName(QStringLiteral("规则问题"));
    ruleProblems_->setWordWrap(true);
    // Problem texts may quote what a rule file contains; as plain text, a "<" in them is not taken
    // for markup.
    ruleProblems_->setTextFormat(Qt::PlainText);
    ruleProblems_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ruleProblems_->setStyleSheet(QStringLiteral("color: #b00020"));
    auto* moves = new QVBoxLayout;
    moves->addWidget(up);
    moves->addWidget(down);
    moves->addStretch(1);
    auto* portalRow = new QHBoxLayout;
    portalRow->addWidget(portals_, 1);
    portalRow->addLayout(moves);
    auto* portalColumn = new QVBoxLayout(portalBox);
    portalColumn->addLayout(portalRow);
    portalColumn->addWidget(ruleProblems_);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(message_, 1);
    buttons->addWidget(saveButton_);
    buttons->addWidget(closeButton);
    auto* column = new QVBoxLayout(this);
    column->addWidget(file);
    column->addWidget(hint);
    column->addLayout(grid);
    column->addWidget(portalBox);
    column->addLayout(buttons);

    // The baseline is read back from the fields, not taken from the file, so whatever fieldValue
    // does to a value (trimming a host) does not count as an edit. It must be set before
    // checkField, which asks changed().
    for (int key = 0; key < settings::kKeyCount; ++key) {
        shown_.at(static_cast<std::size_t>(key)) = fieldValue(key);
        checkField(key);
    }
}

// Makes the editor for a key and stores it in the member fieldValue reads. Each branch sets the
// starting value before it connects the change signal; the other way round, checkField would run
// while the key's reason label is still missing.
QWidget* SettingsDialog::fieldFor(int key, QWidget* parent) {
    // The type held must fit the key: a string for hosts, an int for the countdown, a bool for the
    // rest. std::get throws on a mismatch.
    const settings::Value value = settings::valueOf(loaded_.values, key);
    if (key < hosts::kHostCount) {
        // A host written by hand that cannot be used is shown as written, not as the default in use.
        const auto& refused = loaded_.refused.at(static_cast<std::size_t>(key));
        const std::string text = refused && refused->text ? *refused->text : std::get<std::string>(value);
        auto* edit = new QLineEdit(QString::fromStdString(text), parent);
        edit->setMinimumWidth(220);
        connect(edit, &QLineEdit::textChanged, this, [this, key] { checkField(key); });
        hostFields_.at(static_cast<std::size_t>(key)) = edit;
        return edit;
    }
    if (key == settings::kCountdownKey) {
        countdown_ = new QSpinBox(parent);
        countdown_->setRange(settings::kMinCountdown, settings::kMaxCountdown);
        countdown_->setValue(std::get<int>(value));
        connect(countdown_, &QSpinBox::valueChanged, this, [this, key] { checkField(key); });
        return countdown_;
    }
    auto* box = new QCheckBox(parent);
    box->setChecked(std::get<bool>(value));
    connect(box, &QCheckBox::toggled, this, [this, key] { checkField(key); });
    (key == settings::kRecordHistoryKey ? recordHistory_ : nextEpisode_) = box;
    return box;
}

settings::Value SettingsDialog::fieldValue(int key) const {
    if (key < hosts::kHostCount) {
        // Spaces around a pasted host are not part of it.
        return hostFields_.at(static_cast<std::size_t>(key))->text().trimmed().toStdString();
    }
    if (key == settings::kRecordHistoryKey) {
        return recordHistory_->isChecked();
    }
    if (key == settings::kNextEpisodeKey) {
        return nextEpisode_->isChecked();
    }
    return countdown_->value();
}

// Measured from the value at opening or at the last save, so an edit typed and then undone is no
// change.
bool SettingsDialog::changed(int key) const {
    return fieldValue(key) != shown_.at(static_cast<std::size_t>(key));
}

bool SettingsDialog::checkField(int key) {
    QLabel* reason = reasons_.at(static_cast<std::size_t>(key));
    const auto& refused = loaded_.refused.at(static_cast<std::size_t>(key));
    const bool asInFile = refused.has_value() && !changed(key);
    const auto problem = settings::problemWith(key, fieldValue(key));
    if (asInFile || problem) {
        reason->setStyleSheet(QStringLiteral("color: #b00020"));
        // The two last texts of the file message go in with one arg call, so a "%3" inside the
        // first is not replaced by the second.
        showReason(
            key,
            asInFile
                ? QStringLiteral("文件第 %1 行：%2。现在用默认值 %3；不改这一项，保存时文件里的写法不变")
                      .arg(refused->line)
                      .arg(QString::fromStdString(refused->why), QString::fromStdString(settings::valueText(
                                                                     settings::valueOf(loaded_.values, key))))
                : QString::fromStdString(*problem));
        return asInFile;
    }
    reason->setStyleSheet({});
    QString note;
    // The field shows the file's value while the environment's is in use. Both lookups take a host
    // index, so this relies on host keys alone having this source.
    if (environment_.sources.at(static_cast<std::size_t>(key)) == settings::Source::Environment) {
        note = QStringLiteral("环境变量 %1 优先，现在用 %2")
                   .arg(QString::fromStdString(hosts::hostVariableName(key)),
                        QString::fromStdString(hosts::hostAt(environment_.values.hosts, key)));
    }
    showReason(key, note);
    return true;
}

void SettingsDialog::showReason(int key, const QString& text) {
    QLabel* reason = reasons_.at(static_cast<std::size_t>(key));
    reason->setText(text);
    // A wrapped text is tallest at the narrowest width the label can have, so this height is
    // enough for wider ones too. An empty text gives the space back.
    reason->setMinimumHeight(text.isEmpty() ? 0 : reason->heightForWidth(reason->minimumWidth()));
}

bool SettingsDialog::save() {
    bool usable = true;
    settings::Changes changes;
    // Goes through all keys even after a bad one, so that each field's explanation is up to date.
    for (int key = 0; key < settings::kKeyCount; ++key) {
        if (!checkField(key)) {
            usable = false;
        } else if (changed(key)) {
            changes.push_back({key, fieldValue(key)});
        }
    }
    if (!usable) {
        message_->setText(QStringLiteral("有的项填得不对，见右边的说明；没有保存"));
        return false;
    }
    // Fields and portals are saved in two steps. If the second fails, the first has already gone
    // through, but shown_ has not moved on, so the next attempt sends the same field changes
    // again.
    if (const auto error = store_.save(changes)) {
        message_->setText(QString::fromStdString(*error));
        return false;
    }
    const settings::PortalChoice choice = portalChoice();
    if (choice != shownPortals_) {
        if (const auto error = store_.savePortals(choice)) {
            message_->setText(QString::fromStdString(*error));
            return false;
        }
        shownPortals_ = choice;
    }
    loaded_.state = settings::FileState::Read;
    for (const settings::Change& change : changes) {
        shown_.at(static_cast<std::size_t>(change.key)) = change.value;
        // shown_ now equals the field, so changed() is false. A refusal left here would make the
        // next checkField report the new value as the file's bad line.
        loaded_.refused.at(static_cast<std::size_t>(change.key)).reset();
    }
    message_->setText(QStringLiteral("已保存，已生效"));
    return true;
}

// Rebuilds the list from the stored choice, so ticks and moves not yet saved are lost.
void SettingsDialog::showPortals(const std::vector<portals::FoundRule>& found) {
    portals_->clear();
    const settings::PortalChoice& choice = store_.values().portals;
    // The empty list takes the place of choice.disabled: disabled rules are listed as well,
    // unticked, so that they can be turned on again.
    for (const portals::FoundRule* rule : portals::enabledPortals(found, choice.order, {})) {
        const bool builtin = rule->id == portals::kBuiltinId;
        auto* item = new QListWidgetItem(
            QStringLiteral("%1（%2）  %3")
                .arg(builtin ? QStringLiteral("内置网站") : QString::fromStdString(rule->name),
                     QString::fromStdString(rule->id),
                     builtin ? QStringLiteral("程序自带") : QString::fromStdString(rule->file)),
            portals_);
        // portalChoice reads the id from here, not from the displayed text.
        item->setData(Qt::UserRole, QString::fromStdString(rule->id));
        const bool disabled =
            std::find(choice.disabled.begin(), choice.disabled.end(), rule->id) != choice.disabled.end();
        // The built-in portal is ticked even if the file disables it, and the user cannot untick
        // it.
        item->setCheckState(builtin || !disabled ? Qt::Checked : Qt::Unchecked);
        if (builtin) {
            item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
        }
    }
    QStringList problems;
    for (const std::string& problem : portals::loadProblems(found)) {
        problems.append(QString::fromStdString(problem));
    }
    ruleProblems_->setText(problems.isEmpty()
                               ? QString()
                               : QStringLiteral("没有载入的规则：\n") + problems.join(QLatin1Char('\n')));
    // Taken from the list, not from the store: with an empty stored order and rules a and b
    // listed, portalChoice gives the order a, b, and comparing that with the store would look like
    // an edit.
    shownPortals_ = portalChoice();
}

settings::PortalChoice SettingsDialog::portalChoice() const {
    settings::PortalChoice choice;
    for (int row = 0; row < portals_->count(); ++row) {
        const QListWidgetItem* item = portals_->item(row);
        const std::string id = item->data(Qt::UserRole).toString().toStdString();
        choice.order.push_back(id);
        if (item->checkState() != Qt::Checked) {
            choice.disabled.push_back(id);
        }
    }
    // Ids the file names that are not found now stay disabled.
    for (const std::string& id : store_.values().portals.disabled) {
        // An id with a row has been decided by its tick. With a and x stored as disabled, x not
        // found and a now ticked, the result is x alone; without this test a would stay disabled.
        if (std::find(choice.order.begin(), choice.order.end(), id) == choice.order.end()) {
            choice.disabled.push_back(id);
        }
    }
    return choice;
}

}  // namespace velmora::app
