/*
 * Gathers the field names that a report definition's text fields show, copies those fields of
 * every recordset row into an in-memory table, and builds a paginated Document over that table.
 * bind runs boundFields, then readRows, then the Document constructor, so the finished report
 * holds its own copy of the rows rather than a link to the recordset.
 */
#include "platform/ReportBinding.h"

#include "platform/Connection.h"
#include "platform/Recordset.h"

#include <optional>

namespace sk::report {

QStringList boundFields(const Definition& definition)
{
    QStringList fields;
    for (BandKind kind : {BandKind::ReportHeader, BandKind::PageHeader, BandKind::Detail,
                          BandKind::PageFooter, BandKind::ReportFooter}) {
        for (const Item& item : definition.band(kind).items) {
            // Fields are kept in first-seen order across the bands, and a field shown by several
            // text fields is listed once; an empty list gives rows with no columns.
            if (item.kind == ItemKind::TextField && !fields.contains(item.text))
                fields.append(item.text);
        }
    }
    return fields;
}

std::unique_ptr<RowSource> readRows(Recordset& recordset, const QStringList& fields)
{
    // One read of the file for all the rows, not one per row.
    std::optional<ReadTransaction> reading;
    // The read transaction is taken only when the recordset is open, and it lasts until the
    // function returns.
    if (recordset.isOpen())
        reading.emplace(recordset.connection());
    QList<QStringList> rows;
    const int count = recordset.recordCount();
    rows.reserve(count);
    // moveFirst is called only when the recordset reports rows; the loop then stops at eof, so the
    // count serves only to reserve space.
    if (count > 0) {
        recordset.moveFirst();
        while (!recordset.eof()) {
            QStringList row;
            row.reserve(fields.size());
            for (const QString& field : fields)
                row.append(recordset.text(field));
            rows.append(row);
            recordset.moveNext();
        }
    }
    return std::make_unique<TableRowSource>(fields, std::move(rows));
}

std::unique_ptr<Document> bind(Definition definition, Recordset& recordset,
                               const QPageSize& pageSize)
{
    // The fields are read from the definition here, before the next statement moves the definition
    // into the Document.
    auto rows = readRows(recordset, boundFields(definition));
    return std::make_unique<Document>(std::move(definition), std::move(rows), pageSize);
}

} // namespace sk::report
