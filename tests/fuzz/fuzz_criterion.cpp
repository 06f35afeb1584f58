// The criterion form: any text either parses into a field and a value that spell it back
// exactly, or is refused; every field and value survive the round trip; and a search for a
// value on a real data file finds the rows holding that value (in any letter case) and no
// others: no pattern characters, no quoting, no SQL, no table touched.
#include "FuzzSupport.h"

#include "data/Fields.h"
#include "platform/Connection.h"
#include "platform/Criterion.h"
#include "platform/DbError.h"
#include "platform/Recordset.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <memory>
#include <set>

namespace {

namespace f = sk::fields;

// The data file shared by every run of the target, built once per process. The folder keeps the
// file alive, and schemaObjects is the number of schema entries right after creation, which each
// run checks again at its end.
struct DataFile {
    QTemporaryDir folder;
    std::shared_ptr<sk::Connection> connection;
    int schemaObjects = 0;
};

// Returns the first column of the first row of a one-value query, or -1 when the step gives no
// row.
int scalar(sqlite3* db, const char* sql)
{
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    const int value = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : -1;
    sqlite3_finalize(statement);
    return value;
}

DataFile* dataFile()
{
    // Built on first use and never freed. The schema script runs on a fresh file through a raw
    // handle that is closed before the program's own Connection opens the same file.
    static DataFile* file = [] {
        auto* made = new DataFile;
        const QString path = made->folder.filePath(QStringLiteral("SK.mdb"));
        QFile schema(QStringLiteral(SK_SCHEMA_SQL));
        SK_FUZZ_CHECK(schema.open(QIODevice::ReadOnly));
        sqlite3* db = nullptr;
        SK_FUZZ_CHECK(sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK);
        SK_FUZZ_CHECK(sqlite3_exec(db, schema.readAll().constData(), nullptr, nullptr, nullptr) ==
                      SQLITE_OK);
        sqlite3_close(db);
        made->connection = std::make_shared<sk::Connection>();
        made->connection->setConnectionString(QStringLiteral("Provider=SQLite3;Data Source=") +
                                              path);
        made->connection->open();
        sqlite3* handle = made->connection->handle();
        // Skips waiting for disk syncs on each commit; every run's rows are rolled back anyway.
        sqlite3_exec(handle, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
        made->schemaObjects = scalar(handle, "SELECT count(*) FROM sqlite_master");
        return made;
    }();
    return file;
}

// Sets only the suite and the one searched field. The field name goes into the SQL text, and it is
// always one of the fixed names in `searched`. Suite and value are bound parameters, so no
// character of the value becomes SQL, and SQLITE_TRANSIENT makes SQLite copy the bytes before the
// byte arrays go away.
void insert(sqlite3* db, const QString& field, const QString& suite, const QString& value)
{
    const QByteArray sql =
        QStringLiteral("INSERT INTO TenantTable (TenantSuiteNo, %1) VALUES (?1, ?2)")
            .arg(field)
            .toUtf8();
    sqlite3_stmt* statement = nullptr;
    SK_FUZZ_CHECK(sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr) == SQLITE_OK);
    const QByteArray s = suite.toUtf8();
    const QByteArray v = value.toUtf8();
    sqlite3_bind_text(statement, 1, s.constData(), int(s.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(statement, 2, v.constData(), int(v.size()), SQLITE_TRANSIENT);
    SK_FUZZ_CHECK(sqlite3_step(statement) == SQLITE_DONE);
    sqlite3_finalize(statement);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Any text at all, taken as a criterion.
    const QString raw = sk::fuzz::text(data, size);
    // A text that parses must be exactly what criterion() builds from its parts. A text that is
    // refused is not checked further.
    if (const auto parsed = sk::parseCriterion(raw))
        SK_FUZZ_CHECK(sk::criterion(parsed->field, parsed->value) == raw);
    // An empty input has no byte left to choose a field.
    if (size == 0)
        return 0;

    // A value searched in one of the fields the program searches.
    static const QString searched[] = {f::TenantPrimaryParkVehPlateNo, f::TenantAltParkVehPlateNo,
                                       f::TenantPrimaryParkStallNo, f::TenantAltParkStallNo,
                                       f::TenantLastName};
    // The first byte picks the field, and the rest is read as the value, whose own first byte
    // picks its reading. For example, a first byte of 7 gives 7 % 5 = 2, the primary stall.
    const QString field = searched[data[0] % 5];
    const QString value = sk::fuzz::text(data + 1, size - 1);
    const QString criterion = sk::criterion(field, value);
    const auto parsed = sk::parseCriterion(criterion);
    SK_FUZZ_CHECK(parsed && parsed->field == field && parsed->value == value);

    DataFile* file = dataFile();
    sqlite3* db = file->connection->handle();
    // All five rows go into one transaction that is rolled back after the search, so every input
    // starts on an empty tenant table.
    SK_FUZZ_CHECK(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK);
    // Every LIKE wildcard becomes a plain letter. When the value held any, row 4 differs from it
    // and must not be found, so a search that let _ or % match other characters would show up
    // here.
    QString noPatterns = value;
    noPatterns.replace(u'_', u'x').replace(u'%', u'y');
    // Row 1 holds the value as given and row 2 its locale upper case; both must be found, since
    // case must not matter. Row 3 has a prefix and row 5 a suffix; neither may be found, because
    // the whole value must match.
    insert(db, field, QStringLiteral("1"), value);
    insert(db, field, QStringLiteral("2"), QLocale().toUpper(value));
    insert(db, field, QStringLiteral("3"), QStringLiteral("ZZ") + value);
    insert(db, field, QStringLiteral("4"), noPatterns);
    insert(db, field, QStringLiteral("5"), value + u'#');
    std::set<QString> expected{QStringLiteral("1"), QStringLiteral("2")};
    if (noPatterns == value)
        expected.insert(QStringLiteral("4"));

    std::set<QString> found;
    QString firstFound;
    try {
        sk::Recordset rs;
        // The first pass filters the recordset and collects the suite of each row it keeps.
        rs.open(f::AllTenantsBySuite, file->connection, sk::Recordset::CommandType::Text);
        rs.setFilter(criterion);
        for (; !rs.eof(); rs.moveNext())
            found.insert(rs.text(f::TenantSuiteNo));
        // The second pass clears the filter and requeries, then find() must land on suite 1.
        rs.setFilter(QString());
        rs.requery();
        rs.find(criterion);
        if (!rs.eof())
            firstFound = rs.text(f::TenantSuiteNo);
    } catch (const sk::DbError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        SK_FUZZ_CHECK(!"a search failed");
    }
    // Rolled back before the comparisons, so the tenant count checked below must be zero.
    SK_FUZZ_CHECK(sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK);

    if (found != expected || firstFound != QLatin1String("1")) {
        QStringList got(found.begin(), found.end());
        // The value is percent-encoded so control characters and unpaired surrogates print
        // readably.
        std::fprintf(stderr, "value %s in %s: found rows %s, first %s\n",
                     sk::fuzz::printable(value).c_str(), qPrintable(field),
                     qPrintable(got.join(u',')), qPrintable(firstFound));
        SK_FUZZ_CHECK(!"the search found the wrong rows");
    }
    // No search may create or drop a table, index or other schema object.
    SK_FUZZ_CHECK(scalar(db, "SELECT count(*) FROM sqlite_master") == file->schemaObjects);
    SK_FUZZ_CHECK(scalar(db, "SELECT count(*) FROM TenantTable") == 0);
    return 0;
}
