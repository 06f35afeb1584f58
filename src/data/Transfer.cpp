/*
 * Writes tenants or visits as CSV to a device in pieces. Each export fills a csv::Writer with a
 * header of field names and then every row's values, protected. It sends the gathered bytes once
 * they reach about a megabyte, and once more at the end. The database exports run a generated
 * query with numbered parameters; the recordset export walks an open recordset instead.
 */
#include "data/Transfer.h"

#include "data/Csv.h"
#include "data/Fields.h"
#include "data/InputHelpers.h"
#include "data/TransferSql.h"
#include "platform/Connection.h"
#include "platform/Query.h"
#include "platform/Recordset.h"

#include <QIODevice>

namespace sk::transfer {

namespace {

// Bytes go out in pieces of about this size: a million visits never sit in memory at once.
constexpr qsizetype kChunk = 1 << 20;

void send(QIODevice& out, const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    // A short write counts as a failure and throws, so a full device stops the export instead of
    // dropping rows without notice.
    if (out.write(bytes) != bytes.size())
        throw WriteError(out.errorString());
}

void writeHeader(csv::Writer& writer, const QStringList& fields)
{
    for (const QString& field : fields)
        writer.add(field);
    writer.endRecord();
}

// Ends a row, sending what has gathered once it is a piece.
void endRow(csv::Writer& writer, QIODevice& out)
{
    writer.endRecord();
    // The size is tested only after a whole record, so every piece sent ends on a record boundary.
    if (writer.data().size() >= kChunk)
        send(out, writer.take());
}

qint64 exportQuery(Connection& connection, QIODevice& out, const QString& sql,
                   const QStringList& fields, const QList<std::pair<int, QString>>& parameters)
{
    Query rows(connection, sql);
    for (const auto& [number, value] : parameters)
        rows.bind(number, value);
    csv::Writer writer;
    writeHeader(writer, fields);
    const int columns = int(fields.size());
    qint64 count = 0;
    while (rows.next()) {
        // Values are read by column position. This matches the header because the query selects
        // the same field list, in the same order.
        for (int i = 0; i < columns; ++i)
            writer.addProtected(rows.utf8(i));
        endRow(writer, out);
        ++count;
    }
    send(out, writer.take());
    return count;
}

} // namespace

qint64 exportTenants(Connection& connection, QIODevice& out)
{
    return exportQuery(connection, out, sql::tenantsByLastName(connection.dialect()),
                       fields::tenantFields(), {});
}

qint64 exportVisits(Connection& connection, QIODevice& out, const VisitFilter& filter)
{
    sql::VisitConditions conditions;
    QList<std::pair<int, QString>> parameters;
    // Parameters are numbered in the order the conditions are added (from, to, plate), as
    // visitsByDateAndTime numbers them. A plate alone becomes ?1.
    if (filter.from.isValid()) {
        conditions.from = true;
        parameters.append({int(parameters.size()) + 1, filter.from.toString(Qt::ISODate)});
    }
    if (filter.to.isValid()) {
        conditions.to = true;
        parameters.append({int(parameters.size()) + 1, filter.to.toString(Qt::ISODate)});
    }
    if (!filter.plate.isEmpty()) {
        conditions.plate = true;
        // Typed into the visitor search, a plate is put in capitals before it is looked for.
        parameters.append({int(parameters.size()) + 1, toUpperCase(filter.plate)});
    }
    return exportQuery(connection, out, sql::visitsByDateAndTime(conditions, connection.dialect()),
                       fields::visitorFields(), parameters);
}

qint64 exportVisits(Recordset& visits, QIODevice& out)
{
    csv::Writer writer;
    writeHeader(writer, fields::visitorFields());
    qint64 count = 0;
    // An empty recordset skips moveFirst, and the header is still written.
    if (visits.recordCount() > 0) {
        for (visits.moveFirst(); !visits.eof(); visits.moveNext()) {
            for (const QString& field : fields::visitorFields())
                writer.addProtected(visits.storedText(field).toUtf8());
            endRow(writer, out);
            ++count;
        }
    }
    send(out, writer.take());
    return count;
}

} // namespace sk::transfer
