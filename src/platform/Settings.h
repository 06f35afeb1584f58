#pragma once

#include <QString>

#include <optional>

namespace sk {

// The per-user settings store: text values addressed by application, section and key.
// The application is the executable's base name, so a renamed copy keeps its own
// settings. Kept as an INI file in the user's configuration folder.
QString getSetting(const QString& section, const QString& key, const QString& defaultValue);
void saveSetting(const QString& section, const QString& key, const QString& value);
// The text stored under the key, an empty text included; nothing when no text is there.
std::optional<QString> storedSetting(const QString& section, const QString& key);
// Path of the file the store writes, for tests and diagnostics.
QString settingsFilePath();

} // namespace sk
