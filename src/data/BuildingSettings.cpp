/*
 * Holds the building's named setting texts read from the BuildingSettings table. Every set value
 * goes into m_values, which the readers consult, and into m_changed, which save() writes as
 * upserts in one transaction and clears only after commit. read() without a connection opens the
 * data file itself and gives empty settings when that fails, so number() then returns its
 * fallbacks.
 */
#include "data/BuildingSettings.h"

#include "data/Database.h"
#include "platform/DbError.h"

namespace sk::db {

namespace {
const QString kTable = QStringLiteral("BuildingSettings");
} // namespace

BuildingSettings BuildingSettings::read()
{
    try {
        return read(*openDataFile());
    } catch (const DbError&) {
        // An unopenable file reads as no settings, so every number() call returns its fallback.
        return {};
    }
}

BuildingSettings BuildingSettings::read(Connection& connection)
{
    BuildingSettings settings;
    try {
        // A read-only file from an earlier build has no such table, and cannot be given one.
        // A server database has it from the start.
        if (connection.dialect().engine() == SqlDialect::Engine::Sqlite &&
            !connection.table(kTable))
            return settings;
        for (const QStringList& row : connection.select(connection.dialect().names(
                 QStringLiteral("SELECT \"Name\", \"Value\" FROM \"BuildingSettings\""))))
            settings.m_values.insert(row.value(0), row.value(1));
    } catch (const DbError&) {
        // A failure partway through clears everything, so a half-read set of values is never used.
        settings.m_values.clear();
    }
    return settings;
}

std::optional<QString> BuildingSettings::text(const QString& name) const
{
    const auto it = m_values.constFind(name);
    if (it == m_values.cend())
        return std::nullopt;
    return *it;
}

int BuildingSettings::number(const QString& name, int fallback, int minimum, int maximum) const
{
    const std::optional<QString> stored = text(name);
    if (!stored)
        return fallback;
    bool ok = false;
    const int value = stored->trimmed().toInt(&ok);
    // E.g. " 12 " trims to 12; "1000" with maximum 999, "-1" with minimum 0, and "abc" all give
    // the fallback.
    return ok && value >= minimum && value <= maximum ? value : fallback;
}

void BuildingSettings::setText(const QString& name, const QString& value)
{
    m_values.insert(name, value);
    // A later set of the same name replaces the pending value, so save() writes only the last one.
    m_changed.insert(name, value);
}

void BuildingSettings::setNumber(const QString& name, int value)
{
    setText(name, QString::number(value));
}

void BuildingSettings::save()
{
    if (m_changed.isEmpty())
        return;
    const std::shared_ptr<Connection> connection = openDataFile();
    WriteTransaction transaction(connection);
    // Upsert: a new name is inserted, an existing one has its Value replaced.
    for (auto it = m_changed.cbegin(); it != m_changed.cend(); ++it)
        connection->execute(
            connection->dialect().names(QStringLiteral(
                "INSERT INTO \"BuildingSettings\" (\"Name\", \"Value\") VALUES (?1, ?2) "
                "ON CONFLICT (\"Name\") DO UPDATE SET \"Value\" = excluded.\"Value\"")),
            {it.key(), it.value()});
    transaction.commit();
    // Reached only after commit; if execute or commit throws, the changes stay pending for a later
    // save().
    m_changed.clear();
}

} // namespace sk::db
