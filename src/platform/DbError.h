#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include <exception>

namespace sk {

// The numbers by which the screens tell database failures apart.
inline constexpr long kDuplicateKey = -2147217887; // a write would repeat a unique value
inline constexpr long kCannotOpen = -2147467259;   // the data file is missing or not ours
inline constexpr long kNoCurrentRecord = 3021;     // before the first or after the last row
// A save or delete refused: the row was changed by another desk or program since it was read.
inline constexpr long kChangedElsewhere = -2147217864;
// Failures of the data layer itself; they reach the operator as the generic message.
inline constexpr long kInvalidArgument = 3001;   // a criterion, query text or value it rejects
inline constexpr long kUnknownField = 3265;      // a field name the recordset does not have
inline constexpr long kObjectClosed = 3704;      // an operation on a closed object
inline constexpr long kConnectionInvalid = 3709; // another file took the open data file's place

// Named after the application, so that an operator's report says whose layer failed.
inline QString dataLayerSource()
{
    return QCoreApplication::applicationName() + QStringLiteral(" data layer");
}
inline const QString kSqliteSource = QStringLiteral("SQLite");

// Every failing operation of the connection and the recordset throws this. Numbers other
// than the ones above are SQLite's own (extended) result codes.
struct DbError : std::exception {
    long number = 0;
    QString description;
    QString source;

    DbError(long number, QString description, QString source = dataLayerSource())
        : number(number), description(std::move(description)), source(std::move(source)),
          m_what(QStringLiteral("%1: %2").arg(number).arg(this->description).toUtf8())
    {
    }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    QByteArray m_what;
};

} // namespace sk
