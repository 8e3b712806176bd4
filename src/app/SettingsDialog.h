#pragma once

#include <QWidget>
#include <array>
#include <string>

#include "app/SettingsStore.h"
#include "portals/RuleCatalogue.h"
#include "settings/Settings.h"
#include "settings/SettingsFile.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace velmora::app {

// 设置: edits the settings file's values, one field per key, with the reason beside each field whose
// value cannot be used. 保存 hands the store the fields the user changed (only when each of them is
// usable), which writes them over the file as it is then and puts the file in effect at once; a key left
// alone keeps what the file says, a value written by hand that cannot be used included (its field shows
// it, with the reason). A window of its own, not modal: the main
// window goes on answering. Fields carry their key as object name ("hosts.search", ...), the reasons
// the key and ".reason".
class SettingsDialog : public QWidget {
    Q_OBJECT

public:
    // Shows the file as it is now; store outlives the dialog.
    explicit SettingsDialog(SettingsStore& store, QWidget* parent = nullptr);

    // Checks every field, saves when all are usable; returns whether the file was written.
    bool save();

    // The 网站 page: every portal found, in the chooser's order, each enabled or not (the built-in one
    // always), moved up and down with its buttons; the rule files that did not load, each with its
    // FILE:LINE:COLUMN reason. A save writes [portals] when the user changed the page.
    void showPortals(const std::vector<portals::FoundRule>& found);
    // The page's current choice, as a save would write it.
    settings::PortalChoice portalChoice() const;

private:
    QWidget* fieldFor(int key, QWidget* parent);
    settings::Value fieldValue(int key) const;
    // Shows the field's problem (or its override by the environment); true when the value is usable or
    // left as the file had it.
    bool checkField(int key);
    bool changed(int key) const;
    // Sets a reason and gives its row the height the wrapped text needs at the column's narrowest, so
    // that the window grows and no reason is ever cut off.
    void showReason(int key, const QString& text);

    SettingsStore& store_;
    settings::LoadedSettings loaded_;
    // The file with the environment over it: which hosts a variable overrides, and with what.
    settings::EffectiveSettings environment_;
    // What each field showed when the dialog opened or last saved.
    std::array<settings::Value, settings::kKeyCount> shown_{};
    std::array<QLineEdit*, hosts::kHostCount> hostFields_{};
    QCheckBox* recordHistory_ = nullptr;
    QCheckBox* nextEpisode_ = nullptr;
    QSpinBox* countdown_ = nullptr;
    std::array<QLabel*, settings::kKeyCount> reasons_{};
    QLabel* message_ = nullptr;
    QListWidget* portals_ = nullptr;
    QLabel* ruleProblems_ = nullptr;
    settings::PortalChoice shownPortals_;
    QPushButton* saveButton_ = nullptr;
};

}  // namespace velmora::app
