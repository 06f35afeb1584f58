/*
 * Lets a test also run against the test server: the engine is read from SK_TEST_ENGINE, and on the
 * server a fresh database gets the program's schema. Its URI is then exported through
 * db::kServerVariable.
 */
#include "TestEngine.h"

#include "TestPg.h"

#include "data/DataSource.h"
#include "data/ServerSchema.h"
#include "platform/DbError.h"
#include "platform/PgConnection.h"

namespace sk::test {

bool onTestServer()
{
    return qEnvironmentVariable("SK_TEST_ENGINE") == QLatin1String("server");
}

QString useTestServerDatabase(const QString& name)
{
    if (!onTestServer())
        return {};
    const QString failure = createTestDatabase(name);
    if (!failure.isEmpty())
        return failure;
    const QString uri = testDatabaseUri(name);
    try {
        PgConnection server;
        server.setUri(uri);
        server.open();
        // The schema is built over a direct PgConnection, before the program is pointed at this
        // database.
        db::createServerSchema(server);
    } catch (const DbError& e) {
        return e.description;
    }
    // The variable is set only after the schema succeeded, so a failure leaves it unchanged.
    qputenv(db::kServerVariable, uri.toUtf8());
    return {};
}

} // namespace sk::test
