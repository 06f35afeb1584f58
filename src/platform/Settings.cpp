#include "platform/Settings.h"

#include "platform/AppPaths.h"

#include <QSettings>

namespace sk {

namespace {
QSettings store()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, applicationBaseName());
}
QString path(const QString& section, const QString& key)
{
    return section + QLatin1Char('/') + key;
}
} // namespace

QString getSetting(const QString& section, const QString& key, const QString& defaultValue)
{
    QSettings s = store();
    // A garbage file or an unreadable folder simply yields the default.
    const QVariant value = s.value(path(section, key));
    if (!value.isValid())
        return defaultValue;
    return value.toString();
}

void saveSetting(const QString& section, const QString& key, const QString& value)
{
    QSettings s = store();
    s.setValue(path(section, key), value);
    s.sync(); // written at once: the program may be killed rather than closed
}

std::optional<QString> storedSetting(const QString& section, const QString& key)
{
    const QVariant value = store().value(path(section, key));
    if (value.typeId() != QMetaType::QString)
        return std::nullopt; // absent, or something this store never wrote
    return value.toString();
}

QString settingsFilePath()
{
    return store().fileName();
}

} // namespace sk
