// The program's empty database on the test server, made once per test run the way an office
// makes one (the delivered empty data file moved onto the server): the tests that run on the
// server copy it for each database they need.

#include "TestPg.h"

#include "data/Migration.h"
#include "platform/DbError.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString failure = sk::test::createTestDatabase(sk::test::kTemplateDatabase);
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "make_pg_template: %s\n", qPrintable(failure));
        return 1;
    }
    try {
        sk::db::copyFileToServer(QStringLiteral(SK_EMPTY_DATABASE),
                                 sk::test::testDatabaseUri(sk::test::kTemplateDatabase));
    } catch (const sk::DbError& e) {
        std::fprintf(stderr, "make_pg_template: %s\n", e.what());
        return 1;
    }
    return 0;
}
