#include "data/Migration.h"

#include "data/Database.h"
#include "data/Fields.h"
#include "data/NewDataFile.h"
#include "data/PlateKey.h"
#include "data/SchemaUpgrade.h"
#include "data/ServerSchema.h"
#include "data/VisitorPlates.h"
#include "platform/Connection.h"
#include "platform/DatabaseFile.h"
#include "platform/DbError.h"
#include "platform/PgConnection.h"
#include "platform/Query.h"

#include <QDir>
#include <QFileInfo>

namespace sk::db {

namespace {

const QString kSettingsTable = QStringLiteral("BuildingSettings");
const QString kRowKey = QStringLiteral("RowKey");

// A table copied row by row, in the order of its first column: the row key, or the name.
struct CopiedTable {
    QString name;
    QStringList columns;
    bool keyed = true;
};

QList<CopiedTable> copiedTables()
{
    return {{fields::TenantTable, QStringList{kRowKey} + fields::tenantFields()},
            {fields::VisitorParking, QStringList{kRowKey} + fields::visitorFields()},
            {kSettingsTable, {QStringLiteral("Name"), QStringLiteral("Value")}, false}};
}

QString quoted(const QString& name)
{
    return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

QString columnList(const CopiedTable& table)
{
    QStringList names;
    for (const QString& column : table.columns)
        names.append(quoted(column));
    return names.join(QStringLiteral(", "));
}

DbError countMismatch(const QString& table, qint64 source, qint64 target)
{
    return DbError(kInvalidArgument, QStringLiteral("%1 holds %2 rows in the source but %3 in "
                                                    "the copy; nothing was kept.")
                                         .arg(table)
                                         .arg(source)
                                         .arg(target));
}

// The server takes this many values in one statement: a round trip per row would make a
// million visits take minutes.
constexpr int kValuesPerInsert = 8000;

// Rows bound into one multi-row INSERT on the server.
class ServerInserter {
public:
    ServerInserter(PgConnection& server, const CopiedTable& table)
        : m_server(server), m_table(table),
          m_rowsPerInsert(int(kValuesPerInsert / table.columns.size()))
    {
    }

    // Copies the current row of `read`, whose columns are the table's in order.
    void add(const Query& read)
    {
        for (int column = 0; column < m_table.columns.size(); ++column)
            m_values.append(read.isNull(column) ? std::optional<QByteArray>()
                                                : read.utf8(column).toByteArray());
        if (++m_rows == m_rowsPerInsert)
            flush();
    }

    void flush()
    {
        if (m_rows == 0)
            return;
        const int width = int(m_table.columns.size());
        QStringList rows;
        for (int row = 0; row < m_rows; ++row) {
            QStringList numbers;
            for (int column = 1; column <= width; ++column)
                numbers.append(u'$' + QString::number(row * width + column));
            rows.append(u'(' + numbers.join(QStringLiteral(", ")) + u')');
        }
        PgQuery insert(m_server, QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                                     .arg(quoted(m_table.name), columnList(m_table),
                                          rows.join(QStringLiteral(", "))));
        for (int at = 0; at < m_values.size(); ++at) {
            if (m_values[at])
                insert.bindUtf8(at + 1, *m_values[at]);
            else
                insert.bindNull(at + 1);
        }
        insert.run();
        m_copied += m_rows;
        m_rows = 0;
        m_values.clear();
    }

    qint64 copied() const { return m_copied; }

private:
    PgConnection& m_server;
    const CopiedTable& m_table;
    const int m_rowsPerInsert;
    QList<std::optional<QByteArray>> m_values;
    int m_rows = 0;
    qint64 m_copied = 0;
};

qint64 fileCount(Connection& file, const QString& sql)
{
    Query count(file, sql);
    return count.next() ? count.int64(0) : 0;
}

qint64 serverCount(PgConnection& server, const QString& sql)
{
    PgQuery count(server, sql);
    return count.next() ? count.int64(0) : 0;
}

// The greatest key the file ever gave in `table`: deleted rows' keys are never given again.
qint64 fileLastKey(Connection& file, const QString& table)
{
    Query last(file, QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?1"));
    last.bind(1, table);
    return last.next() ? last.int64(0) : 0;
}

qint64 serverLastKey(PgConnection& server, const QString& table)
{
    PgQuery last(server, QStringLiteral("SELECT coalesce(pg_sequence_last_value("
                                        "pg_get_serial_sequence(quote_ident($1), 'RowKey')), 0)"));
    last.bind(1, table);
    return last.next() ? last.int64(0) : 0;
}

// Every table, view and sequence of the database outside the server's own schemas.
QStringList serverRelations(PgConnection& server)
{
    QStringList names;
    const QList<QStringList> rows = server.select(
        QStringLiteral("SELECT n.nspname || '.' || c.relname FROM pg_catalog.pg_class c\n"
                       "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace\n"
                       "WHERE c.relkind IN ('r', 'p', 'v', 'm', 'f', 'S')\n"
                       "  AND n.nspname <> 'information_schema' AND n.nspname NOT LIKE 'pg\\_%'\n"
                       "ORDER BY 1"));
    for (const QStringList& row : rows)
        names.append(row.value(0));
    return names;
}

// The triggers left the keys of the summary's spellings for the program to work out.
void fillServerPlateKeys(PgConnection& server)
{
    QStringList spellings;
    for (const QStringList& row :
         server.select(QStringLiteral("SELECT \"PlateSpelling\" FROM \"VisitorPlate\" "
                                      "WHERE \"PlateKey\" IS NULL")))
        spellings.append(row.value(0));
    constexpr int perUpdate = kValuesPerInsert / 2;
    for (qsizetype start = 0; start < spellings.size(); start += perUpdate) {
        const QStringList part = spellings.mid(start, perUpdate);
        QStringList pairs;
        for (qsizetype i = 0; i < part.size(); ++i)
            pairs.append(QStringLiteral("($%1, $%2)").arg(2 * i + 1).arg(2 * i + 2));
        PgQuery update(server, QStringLiteral("UPDATE \"VisitorPlate\" AS p SET \"PlateKey\" = "
                                              "v.k FROM (VALUES %1) AS v(s, k) "
                                              "WHERE p.\"PlateSpelling\" = v.s")
                                   .arg(pairs.join(QStringLiteral(", "))));
        for (qsizetype i = 0; i < part.size(); ++i) {
            update.bind(int(2 * i + 1), part[i]);
            update.bind(int(2 * i + 2), plates::plateKey(part[i]));
        }
        update.run();
    }
}

// A file to be written may take the place of nothing, of an empty file, or of a data file
// without a single row (the empty file delivered beside the program); anything else may be
// somebody's data.
void refuseNonEmptyFile(const QString& target)
{
    const QFileInfo info(target);
    if (!info.exists() || (info.isFile() && info.size() == 0))
        return;
    const QString name = QDir::toNativeSeparators(target);
    if (!info.isFile())
        throw DbError(kInvalidArgument, QStringLiteral("%1 is not a file").arg(name));
    QList<RequiredTable> schema = requiredSchema();
    schema.append({kSettingsTable, copiedTables()[2].columns});
    const dbfile::FileCheck check = dbfile::checkFile(target, schema, dbfile::CheckDepth::Schema);
    qint64 rows = 0;
    for (qint64 count : check.rowCounts)
        rows += count;
    if (!check.passed() || rows > 0)
        throw DbError(kInvalidArgument,
                      QStringLiteral("%1 already exists and is not an empty data file; nothing "
                                     "was written. Name a new file.")
                          .arg(name));
}

// A copy stopped by the one who asked for it: nothing is kept.
void stopWhenAsked(const std::atomic<bool>* cancel)
{
    if (cancel && cancel->load())
        throw DbError(kInvalidArgument, QStringLiteral("the copy was stopped"));
}

qint64 copyRowsToFile(PgConnection& server, Connection& file, const CopiedTable& table,
                      const std::atomic<bool>* cancel)
{
    const int width = int(table.columns.size());
    QStringList numbers;
    for (int column = 1; column <= width; ++column)
        numbers.append(u'?' + QString::number(column));
    Query insert(
        file, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(quoted(table.name), columnList(table), numbers.join(QStringLiteral(", "))));
    // A page at a time, by the first column, so that a million visits never sit in memory.
    constexpr int pageRows = 5000;
    const QString select =
        QStringLiteral("SELECT %1 FROM %2 %4 ORDER BY %3 LIMIT %5")
            .arg(columnList(table), quoted(table.name), quoted(table.columns.constFirst()));
    qint64 copied = 0;
    QByteArray last;
    for (bool first = true;; first = false) {
        stopWhenAsked(cancel);
        PgQuery page(
            server,
            select
                .arg(first
                         ? QString()
                         : QStringLiteral("WHERE %1 > $1").arg(quoted(table.columns.constFirst())))
                .arg(pageRows));
        if (!first)
            page.bindUtf8(1, last);
        int rows = 0;
        while (page.next()) {
            insert.reset();
            for (int column = 0; column < width; ++column) {
                // A NULL stays unbound, and the file's NOT NULL refuses it.
                if (page.isNull(column))
                    continue;
                if (column == 0 && table.keyed)
                    insert.bind(1, page.int64(0));
                else
                    insert.bindUtf8(column + 1, page.utf8(column));
            }
            insert.run();
            last = page.utf8(0).toByteArray();
            ++rows;
        }
        copied += rows;
        if (rows < pageRows)
            return copied;
    }
}

// The file gives keys after the greatest the server ever gave, as the server would have.
void continueFileKeys(Connection& file, const QString& table, qint64 lastUsed)
{
    if (lastUsed <= 0)
        return; // the file's own keys begin at 1, as the server's did
    Query add(file, QStringLiteral("INSERT INTO sqlite_sequence (name, seq) SELECT ?1, 0 "
                                   "WHERE NOT EXISTS (SELECT 1 FROM sqlite_sequence "
                                   "WHERE name = ?1)"));
    add.bind(1, table);
    add.run();
    Query raise(file, QStringLiteral("UPDATE sqlite_sequence SET seq = max(seq, ?2) "
                                     "WHERE name = ?1"));
    raise.bind(1, table);
    raise.bind(2, lastUsed);
    raise.run();
}

} // namespace

QList<TableCount> copyFileToServer(const QString& dataPath, const QString& uri)
{
    auto file = std::make_shared<Connection>();
    file->setConnectionString(QStringLiteral("Data Source=") + dataPath);
    file->setRequiredSchema(requiredSchema());
    file->setReadOnly(true);
    file->open();
    // One view of the file for the whole copy, whatever a desk writes meanwhile.
    ReadTransaction reading(file);

    PgConnection server;
    server.setUri(uri);
    server.open();
    const QStringList present = serverRelations(server);
    if (!present.isEmpty())
        throw DbError(kInvalidArgument,
                      QStringLiteral("%1 is not empty: it holds %2. Nothing was copied; name a "
                                     "new, empty database.")
                          .arg(server.where(), present.join(QStringLiteral(", "))));

    PgWriteTransaction writing(server);
    createServerSchema(server);
    QList<TableCount> counts;
    for (const CopiedTable& table : copiedTables()) {
        // A file of an earlier build, opened read-only, may lack the settings table.
        if (!table.keyed && !file->table(table.name)) {
            counts.append({table.name, 0});
            continue;
        }
        // The summary is made once from all the visits below: kept row by row by its
        // trigger, a million visits would take minutes longer.
        if (table.name == fields::VisitorParking)
            server.execute(QStringLiteral("ALTER TABLE \"VisitorParking\" DISABLE TRIGGER "
                                          "\"VisitorPlateOnInsert\""));
        ServerInserter insert(server, table);
        Query read(*file, QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                              .arg(columnList(table), quoted(table.name),
                                   quoted(table.columns.constFirst())));
        while (read.next())
            insert.add(read);
        insert.flush();
        if (table.keyed)
            continueRowKeys(server, table.name, fileLastKey(*file, table.name));
        const qint64 source =
            fileCount(*file, QStringLiteral("SELECT count(*) FROM %1").arg(quoted(table.name)));
        const qint64 target =
            serverCount(server, QStringLiteral("SELECT count(*) FROM %1").arg(quoted(table.name)));
        if (insert.copied() != source || target != source)
            throw countMismatch(table.name, source, target);
        counts.append({table.name, target});
    }

    // The summary as the triggers keep it: each spelling's latest visit by date, time and key.
    server.execute(QStringLiteral(
        "INSERT INTO \"VisitorPlate\" (\"PlateSpelling\", \"PlateKey\", \"VisitCount\", "
        "\"LastDate\", \"LastTime\", \"LastSuite\", \"LastVisit\")\n"
        "SELECT DISTINCT ON (\"VisitorParkingVehPlateNo\") \"VisitorParkingVehPlateNo\", NULL,\n"
        "    count(*) OVER (PARTITION BY \"VisitorParkingVehPlateNo\"), \"VisitorParkingDate\",\n"
        "    \"VisitorParkingTime\", \"TenantSuiteNo\", \"RowKey\"\n"
        "FROM \"VisitorParking\"\n"
        "ORDER BY \"VisitorParkingVehPlateNo\", \"VisitorParkingDate\" DESC, "
        "\"VisitorParkingTime\" DESC, \"RowKey\" DESC"));
    server.execute(QStringLiteral("ALTER TABLE \"VisitorParking\" ENABLE TRIGGER "
                                  "\"VisitorPlateOnInsert\""));
    // Checked against the file's visits, spelling by spelling exactly as logged.
    fillServerPlateKeys(server);
    const qint64 spellings =
        fileCount(*file, QStringLiteral("SELECT count(DISTINCT VisitorParkingVehPlateNo) FROM "
                                        "VisitorParking"));
    const qint64 plates = serverCount(server, QStringLiteral("SELECT count(*) FROM \"VisitorPlate\""
                                                             " WHERE \"PlateKey\" IS NOT NULL"));
    const qint64 summed = serverCount(
        server, QStringLiteral("SELECT coalesce(sum(\"VisitCount\"), 0) FROM \"VisitorPlate\""));
    if (plates != spellings || summed != counts[1].rows)
        throw countMismatch(VisitorPlateTable, spellings, plates);
    counts.append({VisitorPlateTable, plates});
    writing.commit();
    return counts;
}

namespace {

// What becomes of a file already at the target: a move leaves anyone's data alone; a backup
// takes its place, as a copy of the data file does once the operator said so.
enum class Target { MustHoldNoData, Replaced };

QList<TableCount> writeServerToFile(const QString& uri, const QString& target, Target kind,
                                    const std::atomic<bool>* cancel)
{
    const bool replace = QFileInfo::exists(target);
    if (kind == Target::MustHoldNoData)
        refuseNonEmptyFile(target);
    else if (QFileInfo(target).isDir())
        throw DbError(kInvalidArgument,
                      QStringLiteral("%1 is a folder").arg(QDir::toNativeSeparators(target)));
    const std::shared_ptr<PgConnection> server = openServerDatabase(uri);
    // One view of the database for the whole copy, whatever the desks write meanwhile.
    PgReadTransaction reading(*server);

    std::unique_ptr<dbfile::NewDatabase> made = makeDataFile(target);
    // The connections below keep their handle for the next one to the same file; none may
    // outlive the copy, whatever becomes of the file.
    struct ForgetHandles {
        ~ForgetHandles() { Connection::closeKeptHandles(); }
    } forget;
    QList<TableCount> counts;
    {
        auto file = std::make_shared<Connection>();
        file->setConnectionString(QStringLiteral("Data Source=") + made->path());
        file->setRequiredSchema(requiredSchema());
        file->open();
        WriteTransaction writing(file);
        for (const CopiedTable& table : copiedTables()) {
            const qint64 copied = copyRowsToFile(*server, *file, table, cancel);
            if (table.keyed)
                continueFileKeys(*file, table.name, serverLastKey(*server, table.name));
            counts.append({table.name, copied});
        }
        writing.commit();
        // The file's triggers summed the visits up as they came; the keys are the program's.
        fillPlateKeys(*file);
        file->close();
    }

    // Read back as any desk will read it: the whole file sound, the program's schema whole,
    // and every table holding what the server holds.
    QList<RequiredTable> schema = requiredSchema();
    schema.append({kSettingsTable, copiedTables()[2].columns});
    schema.append({VisitorPlateTable,
                   {QStringLiteral("PlateSpelling"), QStringLiteral("PlateKey"),
                    QStringLiteral("VisitCount")}});
    const dbfile::FileCheck check =
        dbfile::checkFile(made->path(), schema, dbfile::CheckDepth::Integrity);
    if (!check.passed())
        throw DbError(kInvalidArgument,
                      QStringLiteral("the new file failed its check: %1").arg(check.reason));
    {
        Connection file;
        file.setConnectionString(QStringLiteral("Data Source=") + made->path());
        file.setRequiredSchema(requiredSchema());
        file.setReadOnly(true);
        file.open();
        const QStringList missing = missingUpgrades(file);
        if (!missing.isEmpty())
            throw DbError(
                kInvalidArgument,
                QStringLiteral("the new file lacks %1").arg(missing.join(QStringLiteral(", "))));
    }
    for (int at = 0; at < counts.size(); ++at) {
        const qint64 source = serverCount(
            *server, QStringLiteral("SELECT count(*) FROM %1").arg(quoted(counts[at].table)));
        if (source != counts[at].rows || check.rowCounts.value(at) != source)
            throw countMismatch(counts[at].table, source, check.rowCounts.value(at));
    }
    const qint64 plates =
        serverCount(*server, QStringLiteral("SELECT count(*) FROM \"VisitorPlate\""));
    if (check.rowCounts.value(3) != plates)
        throw countMismatch(VisitorPlateTable, plates, check.rowCounts.value(3));
    counts.append({VisitorPlateTable, plates});

    stopWhenAsked(cancel);
    // Asked again right before: a desk may have put data there meanwhile.
    if (kind == Target::MustHoldNoData)
        refuseNonEmptyFile(target);
    const QString failed = made->commit(replace);
    if (!failed.isEmpty())
        throw DbError(kInvalidArgument, failed);
    return counts;
}

} // namespace

QList<TableCount> copyServerToFile(const QString& uri, const QString& target)
{
    return writeServerToFile(uri, target, Target::MustHoldNoData, nullptr);
}

QList<TableCount> backupServerToFile(const QString& uri, const QString& target,
                                     const std::atomic<bool>* cancel)
{
    return writeServerToFile(uri, target, Target::Replaced, cancel);
}

} // namespace sk::db
