#pragma once

#include <QDate>
#include <QString>

#include <exception>

class QIODevice;

namespace sk {
class Connection;
class Recordset;
} // namespace sk

// Tenants and visits out to comma-separated files for spreadsheets (data/Csv.h): a header of
// the stored field names, then every row's values as stored, each protected against being
// run as a formula. Database failures throw sk::DbError, a file that takes no more bytes
// WriteError.
namespace sk::transfer {

struct WriteError : std::exception {
    QString reason;
    explicit WriteError(QString reason) : reason(std::move(reason)) {}
    const char* what() const noexcept override { return "the file could not be written"; }
};

// Every tenant in last-name order; returns how many.
qint64 exportTenants(Connection& connection, QIODevice& out);

// Which visits: a null date or an empty plate leaves that condition out. The plate matches
// in any letter case, as the visitor search matches it.
struct VisitFilter {
    QDate from;
    QDate to;
    QString plate;
};
// The visits in date and time order; returns how many.
qint64 exportVisits(Connection& connection, QIODevice& out, const VisitFilter& filter = {});
// The visits of an open recordset, in its order, as a screen lists them. Leaves it past its
// last row.
qint64 exportVisits(Recordset& visits, QIODevice& out);

} // namespace sk::transfer
