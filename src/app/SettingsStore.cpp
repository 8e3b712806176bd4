#include "app/SettingsStore.h"

#include <utility>

namespace velmora::app {

SettingsStore::SettingsStore(settings::Settings initial, settings::Lookup environment, QObject* parent)
    : QObject(parent), values_(std::move(initial)), environment_(std::move(environment)) {
}

std::string SettingsStore::filePath() const {
    // Asked each time: the place follows the environment, as every other reader of the file does.
    return settings::settingsFilePath(environment_);
}

settings::LoadedSettings SettingsStore::readFile() const {
    return settings::loadSettings(filePath());
}

void SettingsStore::apply(const settings::Settings& fileValues) {
    const settings::Settings before = values_;
    values_ = settings::withEnvironment(fileValues, {}, environment_).values;
    emit changed(values_, before);
}

std::optional<std::string> SettingsStore::save(const settings::Changes& changes) {
    if (changes.empty()) {
        return std::nullopt;  // nothing to write: the file stays exactly as it is
    }
    const std::string path = filePath();
    if (auto error = settings::saveChanges(path, changes)) {
        return error;
    }
    // What the file holds now: the changes, and whatever else another program saved meanwhile.
    apply(settings::loadSettings(path).values);
    return std::nullopt;
}

std::optional<std::string> SettingsStore::savePortals(const settings::PortalChoice& choice) {
    if (choice == values_.portals) {
        return std::nullopt;
    }
    const std::string path = filePath();
    if (auto error = settings::savePortals(path, choice)) {
        return error;
    }
    apply(settings::loadSettings(path).values);
    return std::nullopt;
}

std::optional<std::string> SettingsStore::setRecordHistory(bool on) {
    if (values_.recordHistory == on) {
        return std::nullopt;
    }
    const settings::Settings before = values_;
    values_.recordHistory = on;
    emit changed(values_, before);
    // Kept for the next start. A file that cannot be read whole is left as it is: the save refuses it.
    const std::string path = filePath();
    if (!settings::maySave(settings::loadSettings(path).state)) {
        return std::nullopt;
    }
    return settings::saveChanges(path, {{settings::kRecordHistoryKey, on}});
}

}  // namespace velmora::app
