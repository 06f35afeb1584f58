#pragma once

#include <QString>

// Which engine a test runs against. A test registered with sk_add_qtest(... BOTH_ENGINES)
// runs twice: as itself on data files, and as <name>_server against the run's test server,
// with SK_TEST_ENGINE=server and the server's URI in SK_TEST_PG_URI.
namespace sk::test {

bool onTestServer();

// On the server: a new database `name` holding the program's schema (made as `migrate --to`
// makes it), which the program then opens as its data source through STALLKEEPER_SERVER.
// On a data file: nothing. Returns the failure, empty on success.
QString useTestServerDatabase(const QString& name);

} // namespace sk::test
