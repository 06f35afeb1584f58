#pragma once

#include <QMap>
#include <QString>

#include <optional>

namespace sk {
class Connection;
}

namespace sk::db {

// The building's settings: named texts kept in the data file itself (table BuildingSettings),
// so that they travel with the data wherever it is copied, backed up or restored.
class BuildingSettings {
public:
    // Everything stored; nothing when the file cannot be read or holds no settings yet.
    static BuildingSettings read();
    // The same from a connection already open on the data file.
    static BuildingSettings read(Connection& connection);

    std::optional<QString> text(const QString& name) const;
    // A whole number from minimum to maximum; `fallback` when none is stored, or a text that
    // is not one in that range.
    int number(const QString& name, int fallback, int minimum, int maximum) const;

    void setText(const QString& name, const QString& value);
    void setNumber(const QString& name, int value);

    // Writes what was set since reading, all in one transaction. Throws DbError; a read-only
    // file fails before anything is written.
    void save();

private:
    QMap<QString, QString> m_values;
    QMap<QString, QString> m_changed;
};

} // namespace sk::db
