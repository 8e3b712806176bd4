#pragma once

#include <QObject>
#include <optional>
#include <string>

#include "settings/FilePaths.h"
#include "settings/Settings.h"
#include "settings/SettingsFile.h"

namespace velmora::app {

// The settings in effect and the one writer of the settings file. The values in effect are always the
// file's values with the environment's hosts over them (settings::withEnvironment); every change goes
// out through changed(), which each consumer (the session's hosts, the line table, history recording,
// the next episode, the keys) listens to. UI thread.
class SettingsStore : public QObject {
    Q_OBJECT

public:
    // initial: the values in effect at start. environment is the process's, or a stand-in in tests; it
    // also names the file's place.
    SettingsStore(settings::Settings initial, settings::Lookup environment, QObject* parent = nullptr);

    const settings::Settings& values() const { return values_; }
    const settings::Lookup& environment() const { return environment_; }
    // The file at its XDG place, and the file as it is now on disk (it may have been edited by hand).
    std::string filePath() const;
    settings::LoadedSettings readFile() const;

    // Puts fileValues in effect, the environment's hosts over them, without writing the file.
    void apply(const settings::Settings& fileValues);
    // Writes the keys changes names over what the file holds now, then puts the file's values in
    // effect. The error text (Chinese, for the dialog) when nothing was written.
    std::optional<std::string> save(const settings::Changes& changes);
    // [portals]: written over the file as it is now, then the file's values put in effect.
    std::optional<std::string> savePortals(const settings::PortalChoice& choice);
    // history.record: in effect at once, and kept in the file when the file can be written.
    std::optional<std::string> setRecordHistory(bool on);

signals:
    void changed(const velmora::settings::Settings& now, const velmora::settings::Settings& before);

private:
    settings::Settings values_;
    settings::Lookup environment_;
};

}  // namespace velmora::app
