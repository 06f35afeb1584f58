#pragma once

#include <QString>

namespace sk::test {

// The test server's URI (SK_TEST_PG_URI, set by tests/support/pg_server.sh run); empty when
// the test runs without it.
QString testServerUri();
// The URI of the test server's database `name`, which may not exist.
QString testDatabaseUri(const QString& name);
// A new, empty database `name` on the test server (one a previous run left is dropped
// first). Returns the failure, empty on success.
QString createTestDatabase(const QString& name);

} // namespace sk::test
