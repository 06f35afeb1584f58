// Build-time tool: applies a schema file to a new SQLite database file, then the data
// layer's upgrade steps, so that a new file has what the program adds to older ones.
//     sk_makedb <schema.sql> <output file>
// The output is written under a temporary name and renamed, so an interrupted build never
// leaves a half-made file behind.

#include "data/NewDataFile.h"
#include "platform/DbError.h"

#include <QFile>
#include <QString>

#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <schema.sql> <output file>\n", argv[0]);
        return 2;
    }
    QFile schema(QFile::decodeName(argv[1]));
    if (!schema.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "sk_makedb: cannot read %s\n", argv[1]);
        return 1;
    }
    try {
        const auto file = sk::db::makeDataFile(QFile::decodeName(argv[2]), schema.readAll());
        const QString failed = file->commit(true);
        if (!failed.isEmpty())
            throw sk::DbError(sk::kCannotOpen, failed);
    } catch (const sk::DbError& error) {
        std::fprintf(stderr, "sk_makedb: %s\n", error.what());
        return 1;
    }
    return 0;
}
