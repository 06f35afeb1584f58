#pragma once

#include "data/Csv.h"

#include <QByteArrayView>
#include <QList>
#include <QStringList>

#include <memory>

namespace sk {
class Connection;
}

// Tenants in from a comma-separated file. Each row is taken as Add Tenant takes its boxes
// (data/EntryRules.h): the same treatments, limits, model-year rule and required fields,
// and a suite may not repeat, ignoring letter case. All or nothing: one problem anywhere
// and nothing is stored.
namespace sk::transfer {

// A row as Add Tenant would store it: the eighteen fields in the writers' order.
struct TenantRow {
    qsizetype line = 0;
    QStringList values;
};

struct TenantFile {
    QList<TenantRow> rows;
    QList<csv::Problem> problems; // in line order
};

// Reads and checks a file without the database: columns by the header's field names in any
// order (letter case ignored), a missing column empty, an unknown one a problem; values
// written protected by an export (csv::protect) are taken back; blank rows are skipped.
TenantFile readTenantFile(QByteArrayView file);

struct ImportOptions {
    bool update = false; // a suite already stored has its tenant's fields replaced
    bool dryRun = false; // checked and counted, nothing stored
};

struct ImportOutcome {
    int added = 0;        // or would be, on a dry run
    int updated = 0;      // likewise
    QStringList problems; // "line N: reason", in line order
    bool stored = false;  // the rows are in the file
};

// Checks the file against the stored tenants and stores its rows in one transaction, or
// nothing when there is any problem. Database failures throw sk::DbError, and then nothing
// is stored either.
ImportOutcome importTenants(QByteArrayView file, const std::shared_ptr<Connection>& connection,
                            ImportOptions options);

} // namespace sk::transfer
