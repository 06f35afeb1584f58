#pragma once

#include "platform/DbError.h"
#include "platform/PgConnection.h"

#include <QString>

// Where the program's data is: the data file beside the executable (the default), or a
// database on a PostgreSQL server. The choice is the operator's, in the per-user settings;
// the environment variable STALLKEEPER_SERVER, a connection URI, overrides it for scripts and
// tests. A password is never stored: the client library finds it in its own places.
namespace sk::db {

inline const char* const kServerVariable = "STALLKEEPER_SERVER";

struct DataSource {
    bool onServer = false;
    QString serverUri;       // when on a server
    bool overridden = false; // named by STALLKEEPER_SERVER
};

// The source to open. A STALLKEEPER_SERVER that is set and not empty wins, even when it is
// no URI at all: opening it then fails as a server that cannot be reached, rather than this
// desk quietly writing to a file of its own while the others share the server.
DataSource chosenDataSource();

// Whether the operator chose the server, whatever STALLKEEPER_SERVER says.
bool serverStored();
// The server the operator stored, also while the data file is chosen.
PgAddress storedServerAddress();
// Stores the choice and the server's address; nothing else of a connection is stored.
void saveDataSourceChoice(bool onServer, const PgAddress& address);

// The server database at `uri` opened and checked as every desk opens it: what was reached
// ("database x on host"), or why nothing was.
struct ServerProbe {
    bool reached = false;
    QString text;
};
ServerProbe probeServer(const QString& uri);

// A failure of the data source in a line, as the program names it: "Could not locate the
// database (reason)" when the server or the data file cannot be reached or lacks the
// program's tables.
QString serverFailureText(const DbError& error);

// Why a restore is refused while the data is on a server, and what to do instead.
QString restoreOnServerRefused();

} // namespace sk::db
