#pragma once

#include "platform/Report.h"

#include <QStringList>

#include <memory>

namespace sk {
class Recordset;
}

// Binding a report to an open recordset of the data layer.
namespace sk::report {

// The fields the definition's text fields show, each once.
QStringList boundFields(const Definition& definition);

// Reads the fields of every row of the recordset, first to last, as text in the default
// way. The report then no longer depends on the recordset: another screen may reposition
// or close it while the preview is open. Leaves the recordset past its last row; throws
// sk::DbError as the recordset does.
std::unique_ptr<RowSource> readRows(Recordset& recordset, const QStringList& fields);

// The definition bound to the recordset's rows and paginated.
std::unique_ptr<Document> bind(Definition definition, Recordset& recordset,
                               const QPageSize& pageSize = defaultPageSize());

} // namespace sk::report
