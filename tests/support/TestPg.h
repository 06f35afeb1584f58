#pragma once

#include <QString>

namespace sk::test {

// The test server's URI (SK_TEST_PG_URI, set by tests/support/pg_server.sh run); empty when
// the test runs without it.
QString testServerUri();
// The URI of the test server's database `name`, which may not exist.
QString testDatabaseUri(const QString& name);
// A new, empty database `name` on the test server (one a previous run left is dropped
// first). Its letters are those of `locale`: the server's own cluster has "C", where lower()
// folds A to Z only, while a server in an office folds more. Returns the failure, empty on
// success.
QString createTestDatabase(const QString& name, const QString& locale = QStringLiteral("C.UTF-8"));

} // namespace sk::test
