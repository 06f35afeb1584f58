#include "data/VisitorPlates.h"

#include "data/PlateKey.h"
#include "data/SchemaUpgrade.h"
#include "data/StoredDates.h"
#include "platform/Connection.h"
#include "platform/DbError.h"
#include "platform/Query.h"

#include <QHash>

#include <optional>
#include <string>
#include <string_view>
#include <tuple>

namespace sk::db {

namespace {

const QString kKeyIndex = QStringLiteral("VisitorPlateByKey");
const QString kOnInsert = QStringLiteral("VisitorPlateOnInsert");
const QString kOnDelete = QStringLiteral("VisitorPlateOnDelete");
const QString kOnUpdate = QStringLiteral("VisitorPlateOnUpdate");

// Dates are stored "yyyy-MM-dd" and times "HH:mm:ss", so text order is time order; the
// row key breaks ties, as the later of two visits logged for the same minute.
const QString kTable = QStringLiteral("CREATE TABLE VisitorPlate (\n"
                                      "    PlateSpelling TEXT PRIMARY KEY NOT NULL,\n"
                                      "    PlateKey      TEXT,\n"
                                      "    VisitCount    INTEGER NOT NULL,\n"
                                      "    LastDate      TEXT NOT NULL,\n"
                                      "    LastTime      TEXT NOT NULL,\n"
                                      "    LastSuite     TEXT NOT NULL,\n"
                                      "    LastVisit     INTEGER NOT NULL\n"
                                      ")");
// Serves both the lookup of a key's spellings and the search for the keys still NULL
// (NULL sorts first), so no second, partial index is needed.
const QString kIndex = QStringLiteral("CREATE INDEX VisitorPlateByKey ON VisitorPlate (PlateKey)");

// The statement that counts the visit `row` (new or old, in a trigger) into the summary.
QString countIn(const QString& row)
{
    const QString later =
        QStringLiteral("(excluded.LastDate, excluded.LastTime, excluded.LastVisit) > "
                       "(LastDate, LastTime, LastVisit)");
    QString sets;
    for (const char* column : {"LastDate", "LastTime", "LastSuite", "LastVisit"})
        sets += QStringLiteral(",\n        %1 = CASE WHEN %2 THEN excluded.%1 ELSE %1 END")
                    .arg(QLatin1String(column), later);
    return QStringLiteral(
               "    INSERT INTO VisitorPlate (PlateSpelling, PlateKey, VisitCount, LastDate, "
               "LastTime, LastSuite, LastVisit)\n"
               "    VALUES (%1.VisitorParkingVehPlateNo, NULL, 1, %1.VisitorParkingDate, "
               "%1.VisitorParkingTime, %1.TenantSuiteNo, %1.RowKey)\n"
               "    ON CONFLICT (PlateSpelling) DO UPDATE SET\n"
               "        VisitCount = VisitCount + 1")
               .arg(row) +
           sets + QStringLiteral(";\n");
}

// The statements that count the visit `row` out of it: a spelling without visits goes,
// and one whose latest visit went looks its latest up again.
QString countOut(const QString& row)
{
    return QStringLiteral(
               "    UPDATE VisitorPlate SET VisitCount = VisitCount - 1\n"
               "    WHERE PlateSpelling = %1.VisitorParkingVehPlateNo;\n"
               "    DELETE FROM VisitorPlate\n"
               "    WHERE PlateSpelling = %1.VisitorParkingVehPlateNo AND VisitCount < 1;\n"
               "    UPDATE VisitorPlate SET (LastDate, LastTime, LastSuite, LastVisit) = (\n"
               "        SELECT VisitorParkingDate, VisitorParkingTime, TenantSuiteNo, RowKey\n"
               "        FROM VisitorParking\n"
               // The first condition lets the plate's index serve; the second is the spelling.
               "        WHERE VisitorParkingVehPlateNo = %1.VisitorParkingVehPlateNo "
               "COLLATE NOCASE\n"
               "          AND VisitorParkingVehPlateNo = %1.VisitorParkingVehPlateNo\n"
               "        ORDER BY VisitorParkingDate DESC, VisitorParkingTime DESC, RowKey DESC\n"
               "        LIMIT 1)\n"
               "    WHERE PlateSpelling = %1.VisitorParkingVehPlateNo "
               "AND LastVisit = %1.RowKey;\n")
        .arg(row);
}

QStringList triggers()
{
    const QString columns = QStringLiteral(
        "VisitorParkingVehPlateNo, VisitorParkingDate, VisitorParkingTime, TenantSuiteNo, RowKey");
    return {
        QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON VisitorParking BEGIN\n%2END")
            .arg(kOnInsert, countIn(QStringLiteral("new"))),
        QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON VisitorParking BEGIN\n%2END")
            .arg(kOnDelete, countOut(QStringLiteral("old"))),
        QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF %2 ON VisitorParking BEGIN\n%3%4END")
            .arg(kOnUpdate, columns, countOut(QStringLiteral("old")),
                 countIn(QStringLiteral("new"))),
    };
}

// One spelling summed up from the log, as stored (UTF-8): a million visits are read.
struct Summed {
    std::string spelling;
    int visits = 0;
    std::string lastDate;
    std::string lastTime;
    std::string lastSuite;
    qint64 lastVisit = 0;

    QString text() const { return QString::fromUtf8(spelling); }
};

std::string_view viewOf(QByteArrayView bytes)
{
    return std::string_view(bytes.data(), size_t(bytes.size()));
}

// What the triggers would have made of the whole log.
std::vector<Summed> sumLog(Connection& connection)
{
    std::vector<Summed> plates;
    QHash<QByteArray, size_t> bySpelling;
    Query visits(connection, connection.dialect().names(
                                 QStringLiteral("SELECT \"VisitorParkingVehPlateNo\", "
                                                "\"VisitorParkingDate\", \"VisitorParkingTime\", "
                                                "\"TenantSuiteNo\", \"RowKey\" "
                                                "FROM \"VisitorParking\" ORDER BY \"RowKey\"")));
    while (visits.next()) {
        const QByteArrayView bytes = visits.utf8(0);
        // Looked up without a copy; copied only when new.
        auto at = bySpelling.constFind(QByteArray::fromRawData(bytes.data(), bytes.size()));
        if (at == bySpelling.cend()) {
            at = bySpelling.insert(bytes.toByteArray(), plates.size());
            plates.push_back({std::string(viewOf(bytes)), 0, {}, {}, {}, 0});
        }
        Summed& plate = plates[*at];
        const std::string_view date = viewOf(visits.utf8(1));
        const std::string_view time = viewOf(visits.utf8(2));
        // Visits come in the order they were logged: of two at the same moment, the later.
        if (plate.visits++ == 0 ||
            std::tie(date, time) >=
                std::tuple(std::string_view(plate.lastDate), std::string_view(plate.lastTime))) {
            plate.lastDate = date;
            plate.lastTime = time;
            plate.lastSuite = viewOf(visits.utf8(3));
            plate.lastVisit = visits.int64(4);
        }
    }
    return plates;
}

VisitorPlate fromSummed(const Summed& s)
{
    const QString spelling = s.text();
    return {spelling,
            plates::plateKey(spelling),
            s.visits,
            storedDate(QByteArrayView(s.lastDate.data(), qsizetype(s.lastDate.size()))),
            storedTime(QByteArrayView(s.lastTime.data(), qsizetype(s.lastTime.size()))),
            QString::fromUtf8(s.lastSuite),
            s.lastVisit};
}

} // namespace

bool hasVisitorPlates(Connection& connection)
{
    return hasSchemaObjects(connection, QStringLiteral("VisitorPlate"), visitorPlateObjects());
}

QStringList visitorPlateObjects()
{
    return {QStringLiteral("table ") + VisitorPlateTable, QStringLiteral("index ") + kKeyIndex,
            QStringLiteral("trigger ") + kOnInsert, QStringLiteral("trigger ") + kOnDelete,
            QStringLiteral("trigger ") + kOnUpdate};
}

void addVisitorPlates(Connection& connection)
{
    // Whatever is left of an earlier summary goes: its contents may have missed visits.
    for (const QString& trigger : {kOnInsert, kOnDelete, kOnUpdate})
        connection.execute(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(trigger));
    connection.execute(QStringLiteral("DROP TABLE IF EXISTS VisitorPlate"));
    connection.execute(kTable);
    connection.execute(kIndex);
    for (const QString& trigger : triggers())
        connection.execute(trigger);

    Query insert(connection, QStringLiteral("INSERT INTO VisitorPlate (PlateSpelling, PlateKey, "
                                            "VisitCount, LastDate, LastTime, LastSuite, "
                                            "LastVisit) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"));
    for (const Summed& plate : sumLog(connection)) {
        insert.bindUtf8(1, plate.spelling);
        insert.bind(2, plates::plateKey(plate.text()));
        insert.bind(3, qint64(plate.visits));
        insert.bindUtf8(4, plate.lastDate);
        insert.bindUtf8(5, plate.lastTime);
        insert.bindUtf8(6, plate.lastSuite);
        insert.bind(7, plate.lastVisit);
        insert.run();
        insert.reset();
    }
}

void fillPlateKeys(Connection& connection)
{
    if (connection.isReadOnly() || !hasVisitorPlates(connection))
        return;
    // A failed statement spoils the server's whole transaction, and callers carry on after
    // a failure here: on the server it is undone on its own, the reading around it intact.
    std::optional<WriteTransaction> own;
    if (connection.onServer())
        own.emplace(connection);
    QStringList unkeyed;
    {
        Query query(connection, connection.dialect().names(
                                    QStringLiteral("SELECT \"PlateSpelling\" FROM \"VisitorPlate\" "
                                                   "WHERE \"PlateKey\" IS NULL")));
        while (query.next())
            unkeyed.append(query.text(0));
    }
    if (unkeyed.isEmpty()) {
        if (own)
            own->commit();
        return;
    }
    WriteTransaction transaction(connection);
    Query update(connection, connection.dialect().names(
                                 QStringLiteral("UPDATE \"VisitorPlate\" SET \"PlateKey\" = ?1 "
                                                "WHERE \"PlateSpelling\" = ?2")));
    for (const QString& spelling : unkeyed) {
        update.bind(1, plates::plateKey(spelling));
        update.bind(2, spelling);
        update.run();
        update.reset();
    }
    transaction.commit();
    if (own)
        own->commit();
}

std::vector<VisitorPlate> visitorPlates(Connection& connection)
{
    std::vector<VisitorPlate> plates;
    if (!hasVisitorPlates(connection)) {
        const std::vector<Summed> summed = sumLog(connection);
        plates.reserve(summed.size());
        for (const Summed& s : summed)
            plates.push_back(fromSummed(s));
        return plates;
    }
    try {
        fillPlateKeys(connection);
    } catch (const DbError&) {
        // Not stored this time (another program writing, a full disk): worked out below.
    }
    Query query(connection, connection.dialect().names(QStringLiteral(
                                "SELECT \"PlateSpelling\", \"PlateKey\", \"VisitCount\", "
                                "\"LastDate\", \"LastTime\", \"LastSuite\", \"LastVisit\" "
                                "FROM \"VisitorPlate\"")));
    // A few hundred suites among a hundred thousand plates: each read once, then shared.
    QHash<QByteArray, QString> suites;
    while (query.next()) {
        VisitorPlate plate;
        plate.spelling = query.text(0);
        plate.key = query.isNull(1) ? plates::plateKey(plate.spelling) : query.text(1);
        plate.visits = int(query.int64(2));
        plate.lastDate = storedDate(query.utf8(3));
        plate.lastTime = storedTime(query.utf8(4));
        const QByteArrayView suite = query.utf8(5);
        auto known = suites.constFind(QByteArray::fromRawData(suite.data(), suite.size()));
        if (known == suites.cend())
            known = suites.insert(suite.toByteArray(), QString::fromUtf8(suite));
        plate.lastSuite = *known;
        plate.lastVisit = query.int64(6);
        plates.push_back(std::move(plate));
    }
    return plates;
}

QStringList spellingsOf(Connection& connection, const QString& key)
{
    QStringList spellings;
    if (!hasVisitorPlates(connection)) {
        for (const Summed& s : sumLog(connection)) {
            const QString spelling = s.text();
            if (plates::plateKey(spelling) == key)
                spellings.append(spelling);
        }
        return spellings;
    }
    try {
        fillPlateKeys(connection);
    } catch (const DbError&) {
        // Left NULL: those are keyed below.
    }
    Query byKey(connection, connection.dialect().names(
                                QStringLiteral("SELECT \"PlateSpelling\" FROM \"VisitorPlate\" "
                                               "WHERE \"PlateKey\" = ?1")));
    byKey.bind(1, key);
    while (byKey.next())
        spellings.append(byKey.text(0));
    Query unkeyed(connection, connection.dialect().names(
                                  QStringLiteral("SELECT \"PlateSpelling\" FROM \"VisitorPlate\" "
                                                 "WHERE \"PlateKey\" IS NULL")));
    while (unkeyed.next()) {
        const QString spelling = unkeyed.text(0);
        if (plates::plateKey(spelling) == key)
            spellings.append(spelling);
    }
    return spellings;
}

} // namespace sk::db
