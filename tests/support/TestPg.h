#pragma once

#include <QString>

namespace sk::test {

// The database holding the program's empty schema, made once per run by the fixture
// (make_pg_template) for createSchemaDatabase to copy.
inline const QString kTemplateDatabase = QStringLiteral("sk_template");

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

// Whether this test runs its data on the test server (SK_TEST_ENGINE=server) rather than on
// data files: the same test source registered twice.
bool testOnServer();
// A new database `name` holding the program's empty schema, copied from the run's template
// (one of that name a previous call made is dropped first, its connections ended); its URI.
// Fails the whole test program when it cannot be made: a server run must never quietly test
// data files instead.
QString createSchemaDatabase(const QString& name);

} // namespace sk::test
