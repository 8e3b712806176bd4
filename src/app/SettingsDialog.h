#pragma once

#include <QWidget>
#include <array>
#include <string>

#include "app/SettingsStore.h"
#include "settings/Settings.h"
#include "settings/SettingsFile.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace velmora::app {

// 设置: edits the settings file's values, one field per key, with the reason beside each field whose
// value cannot be used. 保存 hands them to the store (only when every field is usable), which writes the
// file and puts them in effect at once. A window of its own, not modal: the main
// window goes on answering. Fields carry their key as object name ("hosts.search", ...), the reasons
// the key and ".reason".
class SettingsDialog : public QWidget {
    Q_OBJECT

public:
    // Shows the file as it is now; store outlives the dialog.
    explicit SettingsDialog(SettingsStore& store, QWidget* parent = nullptr);

    // Checks every field, saves when all are usable; returns whether the file was written.
    bool save();

private:
    QWidget* fieldFor(int key, QWidget* parent);
    settings::Value fieldValue(int key) const;
    // Shows the field's problem (or its override by the environment); true when the value is usable.
    bool checkField(int key);

    SettingsStore& store_;
    settings::LoadedSettings loaded_;
    std::array<QLineEdit*, hosts::kHostCount> hostFields_{};
    QCheckBox* recordHistory_ = nullptr;
    QCheckBox* nextEpisode_ = nullptr;
    QSpinBox* countdown_ = nullptr;
    std::array<QLabel*, settings::kKeyCount> reasons_{};
    QLabel* message_ = nullptr;
    QPushButton* saveButton_ = nullptr;
};

}  // namespace velmora::app
