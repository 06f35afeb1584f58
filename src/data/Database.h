#pragma once

#include "platform/Connection.h"
#include "platform/DbError.h"
#include "platform/MessageBox.h"
#include "platform/Recordset.h"

#include <QString>

#include <memory>

// mdlDatabase: the shared connection and recordsets through which every screen works on
// the data file, and the routines around them.
//
// A screen opens them itself, right when it needs them:
//     sk::db::openConnection();
//     sk::db::openTenantRecordset(sk::fields::AllTenantsByLastName,
//                                 sk::Recordset::CommandType::Text);
// catches sk::DbError and hands it to the screens' ReportDatabaseError, and calls
// CloseDatabase when done.
namespace sk::db {

extern std::shared_ptr<Connection> dbConnection;
extern std::shared_ptr<Recordset> rsTenant;
extern std::shared_ptr<Recordset> rsVisitor;

// SK.mdb in the application's folder, unless another file was named for this run (the
// command-line tool's --data); and the connection string naming it.
QString databasePath();
void setDatabasePath(const QString& path); // before any other thread starts
// A server named for this run (the command-line tool's --server), over the chosen data
// source; a file named as well wins. Before any other thread starts.
void setServerAddress(const QString& uri);
// The data source chosen (DataSource.h): a server's URI, or the data file's string.
QString connectionString();
// Whether the data is on a server: then there is no data file to lock, back up by copying
// or restore.
bool onServer();

// Opening steps 1-3: a new dbConnection (the previous one lives on while a recordset still
// uses it), its string set, opened, the schema checked and, on a file of an earlier
// build, brought up to date (upgradeSchema).
void openConnection();
// A connection of its own to the data file, opened as dbConnection is. Either way, a file
// from an earlier build is brought up to date the first time it is opened for writing.
std::shared_ptr<Connection> openDataFile();
// Opening steps 4-5: a new rsTenant / rsVisitor opened on the source over dbConnection.
void openTenantRecordset(const QString& source, Recordset::CommandType type);
void openVisitorRecordset(const QString& source, Recordset::CommandType type);

// Closes and empties rsTenant, rsVisitor and dbConnection. Safe in any state; never throws.
void CloseDatabase();

// The message the operator is shown for a database failure.
struct ErrorMessage {
    QString text;
    MessageBox::Icon icon = MessageBox::Icon::Critical;
};
// Which failures have a message of their own. The tenant browser's saves and deletes have
// none for an empty table: there that failure takes the general message. A visit sent to
// the server whose connection then broke may have been stored (AddingToServer).
enum class ErrorCases { All, WithoutEmptyTable, AddingToServer };
ErrorMessage errorMessage(const DbError& error, ErrorCases cases = ErrorCases::All);
// The three-line text of the message for an error without a message of its own.
QString genericErrorMessage(const DbError& error);

// Whether a tenant has the plate as primary or alternate plate. Leaves dbConnection and
// rsTenant open on its own query. Reports nothing, never throws: any failure means false.
bool IsPlateRegistered(const QString& plate);

// The tables and fields a data file must have to be accepted.
QList<RequiredTable> requiredSchema();

} // namespace sk::db
