#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>

#include <vector>

namespace sk {
class Connection;
}

// The visitor plates: every spelling of a plate in the visitor log, with its number of
// visits and its latest visit. Grouping a million visits by plate takes seconds, so the
// data file keeps them summed up in the table VisitorPlate, kept right by triggers of the
// file's own on every insert, delete and update of VisitorParking, whoever writes it (the
// sqlite3 tool too). The triggers cannot work out the program's plate key; they leave it
// NULL for a new spelling, and the program fills the keys in when it next reads them.
namespace sk::db {

struct VisitorPlate {
    QString spelling; // as logged, exactly
    QString key;      // plates::plateKey of the spelling
    int visits = 0;
    // The latest visit: by date, then time, then the order the visits were logged.
    QDate lastDate;
    QTime lastTime;
    QString lastSuite;
    qint64 lastVisit = 0; // its row key in VisitorParking
};

// What the summary adds to a data file, as "type Name".
inline const QString VisitorPlateTable = QStringLiteral("VisitorPlate");
QStringList visitorPlateObjects();

// Whether the file has the whole summary: table, index and triggers.
bool hasVisitorPlates(Connection& connection);
// The upgrade's step (SchemaUpgrade.h): the table, its index and its triggers made anew, the
// table filled from the visitor log with every key worked out. Runs inside the upgrade's
// transaction.
void addVisitorPlates(Connection& connection);

// Every spelling with its key. From the summary, its missing keys stored first when the file
// is writable and worked out in memory when not; from the visitor log itself when the file
// has no complete summary (a read-only file made by an earlier build), which is slow.
std::vector<VisitorPlate> visitorPlates(Connection& connection);

// The spellings logged under one key, through the key's index.
QStringList spellingsOf(Connection& connection, const QString& key);

// Stores the keys the triggers left NULL. Does nothing on a read-only file or one without
// the summary.
void fillPlateKeys(Connection& connection);

} // namespace sk::db
