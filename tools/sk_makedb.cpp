// Build-time tool: applies a schema file to a new SQLite database file, then the data
// layer's upgrade steps, so that a new file has what the program adds to older ones.
//     sk_makedb <schema.sql> <output file>
// The output is written under a temporary name and renamed, so an interrupted build never
// leaves a half-made file behind.

#include "data/Database.h"
#include "data/SchemaUpgrade.h"
#include "platform/Connection.h"

#include <QString>
#include <QStringList>

#include <sqlite3.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <schema.sql> <output file>\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "sk_makedb: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream schema;
    schema << in.rdbuf();

    const std::string output = argv[2];
    const std::string temporary = output + ".tmp";
    std::remove(temporary.c_str());

    sqlite3* db = nullptr;
    if (sqlite3_open_v2(temporary.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "sk_makedb: cannot create %s: %s\n", temporary.c_str(),
                     sqlite3_errmsg(db));
        sqlite3_close(db);
        return 1;
    }
    char* message = nullptr;
    if (sqlite3_exec(db, schema.str().c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        std::fprintf(stderr, "sk_makedb: %s: %s\n", argv[1], message ? message : "failed");
        sqlite3_free(message);
        sqlite3_close(db);
        std::remove(temporary.c_str());
        return 1;
    }
    if (sqlite3_close(db) != SQLITE_OK) {
        std::fprintf(stderr, "sk_makedb: cannot close %s\n", temporary.c_str());
        return 1;
    }
    try {
        sk::Connection connection;
        connection.setConnectionString(QStringLiteral("Data Source=") +
                                       QString::fromLocal8Bit(temporary.c_str()));
        connection.setRequiredSchema(sk::db::requiredSchema());
        connection.open();
        sk::db::upgradeSchema(connection);
        const QStringList missing = sk::db::missingUpgrades(connection);
        connection.close();
        if (!missing.isEmpty())
            throw sk::DbError(sk::kCannotOpen, QStringLiteral("could not add ") +
                                                   missing.join(QStringLiteral(", ")));
    } catch (const sk::DbError& error) {
        std::fprintf(stderr, "sk_makedb: %s\n", error.what());
        std::remove(temporary.c_str());
        return 1;
    }
    if (std::rename(temporary.c_str(), output.c_str()) != 0) {
        std::fprintf(stderr, "sk_makedb: cannot rename %s to %s\n", temporary.c_str(),
                     output.c_str());
        return 1;
    }
    return 0;
}
