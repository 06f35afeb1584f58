/*
 * Prepares databases on the test server named by SK_TEST_PG_URI. createTestDatabase makes an empty
 * database in a chosen locale and returns any failure as text. createSchemaDatabase copies the
 * run's template database and ends the whole test program on failure. Both connect to the server
 * URI as given, drop a database of the same name first, then create it. testDatabaseUri turns a
 * database name into a URI the program can open.
 */
#include "TestPg.h"

#include "platform/Connection.h"
#include "platform/DbError.h"
#include "platform/PgConnection.h"

#include <QUrl>

namespace sk::test {

QString testServerUri()
{
    return qEnvironmentVariable("SK_TEST_PG_URI");
}

QString testDatabaseUri(const QString& name)
{
    QUrl url(testServerUri());
    // Only the path changes; host, port, user and query of the server URI are kept, so the name
    // sk_x gives the same URI with the path /sk_x.
    url.setPath(QStringLiteral("/") + name);
    return url.toString(QUrl::FullyEncoded);
}

QString createTestDatabase(const QString& name, const QString& locale)
{
    if (testServerUri().isEmpty())
        return QStringLiteral("SK_TEST_PG_URI is not set: run the test through CTest, whose "
                              "fixture starts the test server");
    try {
        PgConnection server;
        server.setUri(testServerUri());
        server.open();
        // WITH (FORCE) ends the connections a killed run may have left on it.
        server.execute(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(name));
        // PostgreSQL only allows a collation that differs from the template's when the copy is
        // made from template0, so the chosen locale needs it.
        server.execute(QStringLiteral("CREATE DATABASE \"%1\" ENCODING 'UTF8' LC_COLLATE '%2' "
                                      "LC_CTYPE '%2' TEMPLATE template0")
                           .arg(name, locale));
    } catch (const DbError& e) {
        return e.description;
    }
    return {};
}

bool testOnServer()
{
    return qEnvironmentVariable("SK_TEST_ENGINE") == QLatin1String("server");
}

QString createSchemaDatabase(const QString& name)
{
    if (testServerUri().isEmpty())
        qFatal("SK_TEST_PG_URI is not set: run the test through CTest, whose fixture starts the "
               "test server");
    // Kept connections to the database about to go would be ended under the program's feet.
    Connection::closeKeptHandles();
    try {
        PgConnection server;
        server.setUri(testServerUri());
        server.open();
        server.execute(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(name));
        server.execute(
            QStringLiteral("CREATE DATABASE \"%1\" TEMPLATE \"%2\"").arg(name, kTemplateDatabase));
    } catch (const DbError& e) {
        // qFatal ends the process, so the URI below is returned only when the database was made.
        qFatal("cannot make the test database %s from %s: %s", qPrintable(name),
               qPrintable(kTemplateDatabase), e.what());
    }
    return testDatabaseUri(name);
}

} // namespace sk::test
