// The recordset's statements as text. Each is compared whole, and prepared on a table of
// the same shape, where it must bind exactly the parameters its caller fills: a numbering
// fault (the filter's values and a match's overlapping, a key bound to the wrong number)
// compiles and may even find rows, so only the text shows it.

#include "platform/RecordsetSql.h"

#include <QtTest>

#include <sqlite3.h>

using sk::CaselessMatch;
using sk::RecordsetSql;
using sk::SqlDialect;

namespace {

// A one-character string holding U+0000, used to build values with an embedded NUL.
// QString(QChar(0)) keeps the character, so kNul has length one, not zero.
const QString kNul = QString(QChar(0));

// The table the statements are built for: T (Name NOT NULL, Plate), row key hidden.
RecordsetSql statementsFor(const QString& order, const QString& filterValue)
{
    // The row key is not among the listed columns, so every statement reaches it as rowid.
    RecordsetSql sql(QStringLiteral("T"), {QStringLiteral("Name"), QStringLiteral("Plate")});
    // An empty order means by key: keys then sort on rowid alone, as the "by key" rows expect.
    sql.setOrder(order);
    // Only isNull is tested, so an empty but non-null value still installs a filter; a null one
    // installs none.
    if (!filterValue.isNull())
        sql.setFilter(SqlDialect().caselessMatch(QStringLiteral("Plate"), filterValue));
    return sql;
}

// Maps a data row's statement name to the builder's method, so one table-driven test covers every
// statement; match reaches only the methods that take one.
QString build(const RecordsetSql& sql, const QString& statement, const CaselessMatch& match)
{
    if (statement == "readRow")
        return sql.readRow();
    if (statement == "lastKey")
        return sql.lastKey();
    if (statement == "keys")
        return sql.keys();
    if (statement == "first")
        return sql.endKey(false);
    if (statement == "last")
        return sql.endKey(true);
    if (statement == "firstMatch")
        return sql.firstMatch(match);
    if (statement == "count")
        return sql.count();
    if (statement == "position")
        return sql.position();
    // nullptr asks for the existence check alone; passing &match adds the match's terms after the
    // filter's.
    if (statement == "rowPasses")
        return sql.rowPasses(nullptr);
    if (statement == "rowPassesMatch")
        return sql.rowPasses(&match);
    if (statement == "matchingKeys")
        return sql.matchingKeys(match);
    // An empty column list gives an insert with DEFAULT VALUES, as the "insert nothing" row
    // expects.
    if (statement == "insertNothing")
        return sql.insert({});
    if (statement == "insert")
        return sql.insert({QStringLiteral("Name"), QStringLiteral("Plate")});
    if (statement == "update")
        return sql.update({QStringLiteral("Name"), QStringLiteral("Plate")});
    if (statement == "remove")
        return sql.remove();
    // The first list names the columns set and the second the columns compared with their values
    // as read, so the statement carries both the new values and the old ones.
    if (statement == "updateUnchanged")
        return sql.update({QStringLiteral("Name")},
                          {QStringLiteral("Name"), QStringLiteral("Plate")});
    if (statement == "removeUnchanged")
        return sql.remove({QStringLiteral("Name"), QStringLiteral("Plate")});
    // A misspelled statement name in the data aborts the run instead of comparing an empty string.
    qFatal("unknown statement %s", qPrintable(statement));
}

// The highest parameter number of the statement, or -1 when it does not prepare on a
// database made by `schema`.
int parametersOf(const QString& sql,
                 const QString& schema = QStringLiteral(
                     "CREATE TABLE T (Key INTEGER PRIMARY KEY, Name TEXT NOT NULL, Plate TEXT)"))
{
    // Each call opens a fresh in-memory database, so a statement is checked against the given
    // schema alone and nothing carries over between rows.
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    // A schema that is refused is a fault in the test itself, so the run aborts instead of
    // returning -1.
    if (sqlite3_exec(db, schema.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        qFatal("schema refused: %s", qPrintable(schema));
    sqlite3_stmt* statement = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    // Stays -1 when preparing fails, for example when a statement names a column the schema lacks;
    // the parameter count is read only from a prepared statement.
    int count = -1;
    if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &statement, nullptr) ==
        SQLITE_OK)
        count = sqlite3_bind_parameter_count(statement);
    // sqlite3_finalize on a null statement does nothing, so this runs whether or not preparing
    // succeeded.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return count;
}

} // namespace

class TestRecordsetSql : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the statement, the recordset's order and filter, a match value, the exact
    // text expected and the number of parameters a caller binds.
    void statementText_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("order");  // empty: by key
        QTest::addColumn<QString>("filter"); // null: none
        QTest::addColumn<QString>("match");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("parameters"); // what the caller binds

        // A default QString is null, which statementsFor reads as no filter.
        const QString none;
        const QString name = QStringLiteral("Name");
        // "äb" is bound as typed and in upper case: two values.
        const QString twoSpellings = QString::fromUtf8("äb");

        QTest::newRow("read a row") << "readRow" << name << none << none
                                    << R"(SELECT "Name","Plate" FROM "T" WHERE rowid = ?1)" << 1;
        QTest::newRow("last key") << "lastKey" << name << none << none
                                  << R"(SELECT max(rowid) FROM "T")" << 0;
        // By key, the order is rowid alone, with no second term.
        QTest::newRow("keys by key")
            << "keys"
            << "" << none << none << R"(SELECT rowid FROM "T" WHERE rowid <= ?1 ORDER BY rowid)"
            << 1;
        // ?1 is the key limit that every read of the list shares, so the filter's value takes ?2.
        QTest::newRow("keys by name, filtered")
            << "keys" << name << "X" << none
            << R"(SELECT rowid FROM "T" WHERE rowid <= ?1 AND "Plate" COLLATE NOCASE IN (?2) ORDER BY "Name" COLLATE NOCASE, rowid)"
            << 2;
        QTest::newRow("first by name")
            << "first" << name << none << none
            << R"(SELECT rowid FROM "T" WHERE rowid <= ?1 ORDER BY "Name" COLLATE NOCASE, rowid LIMIT 1)"
            << 1;
        // Descending on both terms, or ties would come out first-added-last.
        QTest::newRow("last by name")
            << "last" << name << none << none
            << R"(SELECT rowid FROM "T" WHERE rowid <= ?1 ORDER BY "Name" COLLATE NOCASE DESC, rowid DESC LIMIT 1)"
            << 1;
        QTest::newRow("last by key")
            << "last"
            << "" << none << none
            << R"(SELECT rowid FROM "T" WHERE rowid <= ?1 ORDER BY rowid DESC LIMIT 1)" << 1;
        // The EXISTS part reuses ?1 without taking a new number and tells whether any row lies
        // within the key limit at all, alongside the first matching key.
        QTest::newRow("first match")
            << "firstMatch" << name << none << "P1"
            << R"(SELECT (SELECT rowid FROM "T" WHERE rowid <= ?1 AND "Plate" COLLATE NOCASE IN (?2) ORDER BY "Name" COLLATE NOCASE, rowid LIMIT 1), EXISTS (SELECT 1 FROM "T" WHERE rowid <= ?1))"
            << 2;
        // The match's values come after all of the filter's.
        QTest::newRow("first match after a filter of two values")
            << "firstMatch"
            << "" << twoSpellings << "P1"
            << R"(SELECT (SELECT rowid FROM "T" WHERE rowid <= ?1 AND "Plate" COLLATE NOCASE IN (?2,?3) AND "Plate" COLLATE NOCASE IN (?4) ORDER BY rowid LIMIT 1), EXISTS (SELECT 1 FROM "T" WHERE rowid <= ?1 AND "Plate" COLLATE NOCASE IN (?2,?3)))"
            << 4;
        // Without a filter, the count is every row less those above the key limit; with one, the
        // rows at or below the limit are counted directly.
        QTest::newRow("count")
            << "count" << name << none << none
            << R"(SELECT (SELECT count(*) FROM "T") - (SELECT count(*) FROM "T" WHERE rowid > ?1))"
            << 1;
        QTest::newRow("count, filtered")
            << "count" << name << "X" << none
            << R"(SELECT count(*) FROM "T" WHERE rowid <= ?1 AND "Plate" COLLATE NOCASE IN (?2))"
            << 2;
        // ?1 is the key limit and ?2 the row asked about; the outer FROM on rowid = ?2 returns no
        // row when that row is gone.
        QTest::newRow("position by key")
            << "position"
            << "" << none << none
            << R"(SELECT (SELECT count(*) FROM "T" WHERE rowid <= ?1 AND rowid < ?2) FROM "T" WHERE rowid = ?2)"
            << 2;
        // Rows whose name sorts before the row's name, less those above the key limit, plus equal
        // names with a smaller key; v.o is the name read once from ?2. Names A,B,B with keys
        // 1,2,3, row 3 and limit 3 give 1 - 0 + 1 = 2.
        QTest::newRow("position by name")
            << "position" << name << none << none
            << R"(SELECT (SELECT count(*) FROM "T" WHERE "Name" COLLATE NOCASE < v.o) - (SELECT count(*) FROM "T" NOT INDEXED WHERE rowid > ?1 AND "Name" COLLATE NOCASE < v.o) + (SELECT count(*) FROM "T" WHERE "Name" COLLATE NOCASE = v.o AND rowid < ?2) FROM (SELECT "Name" AS o FROM "T" WHERE rowid = ?2) AS v)"
            << 2;
        // With a filter, both counts carry the key limit and the filter's two values, which pushes
        // the row's own key to ?4, after ?2 and ?3.
        QTest::newRow("position by name, filtered by two values")
            << "position" << name << twoSpellings << none
            << R"(SELECT (SELECT count(*) FROM "T" WHERE rowid <= ?1 AND "Plate" COLLATE NOCASE IN (?2,?3) AND "Name" COLLATE NOCASE < v.o) + (SELECT count(*) FROM "T" WHERE rowid <= ?1 AND "Plate" COLLATE NOCASE IN (?2,?3) AND "Name" COLLATE NOCASE = v.o AND rowid < ?4) FROM (SELECT "Name" AS o FROM "T" WHERE rowid = ?4) AS v)"
            << 4;
        // The filter's one value takes ?2, and the match's two spellings take ?3 and ?4.
        QTest::newRow("row passes the filter and a match")
            << "rowPassesMatch" << name << "X" << twoSpellings
            << R"(SELECT 1 FROM "T" WHERE rowid = ?1 AND "Plate" COLLATE NOCASE IN (?2) AND "Plate" COLLATE NOCASE IN (?3,?4))"
            << 4;
        QTest::newRow("row exists")
            << "rowPasses" << name << none << none << R"(SELECT 1 FROM "T" WHERE rowid = ?1)" << 1;
        // Only the match's values are used, so they start at ?1 and the filter set on this
        // recordset adds nothing.
        QTest::newRow("matching keys, whatever the filter")
            << "matchingKeys" << name << "X" << twoSpellings
            << R"(SELECT rowid FROM "T" WHERE "Plate" COLLATE NOCASE IN (?1,?2))" << 2;
        // The engine's comparison stops at a NUL: the whole text is compared as well.
        QTest::newRow("match holding a NUL")
            << "matchingKeys" << name << none << QString::fromUtf8("ä") + kNul + QStringLiteral("b")
            << R"(SELECT rowid FROM "T" WHERE "Plate" COLLATE NOCASE IN (?1,?2) AND lower("Plate") IN (lower(?1),lower(?2)))"
            << 2;
        QTest::newRow("insert nothing")
            << "insertNothing" << name << none << none << R"(INSERT INTO "T" DEFAULT VALUES)" << 0;
        QTest::newRow("insert") << "insert" << name << none << none
                                << R"(INSERT INTO "T" ("Name","Plate") VALUES (?1,?2))" << 2;
        // The filter plays no part in an update; the key follows the new values as ?3.
        QTest::newRow("update") << "update" << name << "X" << none
                                << R"(UPDATE "T" SET "Name" = ?1,"Plate" = ?2 WHERE rowid = ?3)"
                                << 3;
        // Only the key is compared, so one parameter.
        QTest::newRow("remove") << "remove" << name << none << none
                                << R"(DELETE FROM "T" WHERE rowid = ?1)" << 1;
        // Saves and deletes over the row as it was read: exact, no-value-safe comparisons,
        // never the caseless ones of finds and orders.
        QTest::newRow("update over the row read")
            << "updateUnchanged" << name << "X" << none
            << R"(UPDATE "T" SET "Name" = ?1 WHERE rowid = ?2 AND "Name" IS ?3 AND "Plate" IS ?4)"
            << 4;
        // No values are set here, so the key comes first as ?1 and the old values follow as ?2 and
        // ?3.
        QTest::newRow("remove over the row read")
            << "removeUnchanged" << name << "X" << none
            << R"(DELETE FROM "T" WHERE rowid = ?1 AND "Name" IS ?2 AND "Plate" IS ?3)" << 3;
    }
    // Both checks run on each row: the text must match whole, and preparing it on T must give
    // exactly the caller's parameter count, so a statement naming a missing column shows up as -1.
    void statementText()
    {
        QFETCH(QString, statement);
        QFETCH(QString, order);
        QFETCH(QString, filter);
        QFETCH(QString, match);
        QFETCH(QString, expected);
        QFETCH(int, parameters);
        const RecordsetSql sql = statementsFor(order, filter);
        // The match is built on Plate for every row, including rows whose statement ignores it.
        const QString built =
            build(sql, statement, SqlDialect().caselessMatch(QStringLiteral("Plate"), match));
        QCOMPARE(built, expected);
        QCOMPARE(parametersOf(built), parameters);
    }

    // Covers a plain name, an embedded quote that must be doubled, a name made only of quotes, and
    // one that looks like both a QString::arg placeholder and an SQLite parameter.
    void identifiersAreQuoted_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("plain") << "Plate"
                               << "\"Plate\"";
        QTest::newRow("double quote") << "A\"B"
                                      << "\"A\"\"B\"";
        QTest::newRow("only quotes") << "\"\""
                                     << "\"\"\"\"\"\"";
        QTest::newRow("placeholder-like") << "%1?2"
                                          << "\"%1?2\"";
    }
    void identifiersAreQuoted()
    {
        QFETCH(QString, name);
        QFETCH(QString, quoted);
        QCOMPARE(SqlDialect().identifier(name), quoted);
        // A name that looks like a placeholder of the builder's own text stays as it is, and
        // the engine reads it as the name.
        const RecordsetSql sql(name, {name});
        // Table and column share the name, so the expected text puts the quoted form in both
        // places.
        QCOMPARE(sql.readRow(), QStringLiteral("SELECT %1 FROM %1 WHERE rowid = ?1").arg(quoted));
        const QString schema = QStringLiteral("CREATE TABLE %1 (%1 TEXT)").arg(quoted);
        // Preparing on a table created under the same quoted name shows that the engine reads the
        // text as an identifier: a "?2" taken as a parameter would raise the count above 1.
        // update({name}) binds the value and the key, hence 2.
        QCOMPARE(parametersOf(sql.readRow(), schema), 1);
        QCOMPARE(parametersOf(sql.update({name}), schema), 2);
    }

    // Values are bound as typed and in the other letter case when the engine's comparison
    // (which folds A to Z only) would not match that form; never the same form twice.
    void caselessMatchValues_data()
    {
        QTest::addColumn<QString>("value");
        // values is the exact list to bind, in order; wholeText tells whether the extra whole-text
        // comparison is added.
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<bool>("wholeText");
        QTest::newRow("ascii lower") << "abc" << QStringList{"abc"} << false;
        QTest::newRow("ascii mixed") << "AbC1" << QStringList{"AbC1"} << false;
        // An empty value still gives one value to bind, the empty string.
        QTest::newRow("empty") << "" << QStringList{""} << false;
        QTest::newRow("accented lower")
            << QString::fromUtf8("äbc")
            << QStringList{QString::fromUtf8("äbc"), QString::fromUtf8("ÄBC")} << false;
        QTest::newRow("accented upper")
            << QString::fromUtf8("ÄÖ-É1")
            << QStringList{QString::fromUtf8("ÄÖ-É1"), QString::fromUtf8("äö-é1")} << false;
        // "ÄB" folds to "Äb" in the engine: only the lower-case form is added.
        QTest::newRow("accented, ascii mixed")
            << QString::fromUtf8("Äb")
            << QStringList{QString::fromUtf8("Äb"), QString::fromUtf8("äb")} << false;
        QTest::newRow("accented mixed")
            << QString::fromUtf8("Ää")
            << QStringList{QString::fromUtf8("Ää"), QString::fromUtf8("ÄÄ"),
                           QString::fromUtf8("ää")}
            << false;
        // Here the value holding a NUL is the one row that turns wholeText on, and its ASCII
        // letters need no second form.
        QTest::newRow("NUL inside")
            << QStringLiteral("A") + kNul + QStringLiteral("B")
            << QStringList{QStringLiteral("A") + kNul + QStringLiteral("B")} << true;
        // LIKE and GLOB characters pass through unchanged into the values.
        QTest::newRow("pattern characters") << "%_*?[" << QStringList{"%_*?["} << false;
    }
    void caselessMatchValues()
    {
        QFETCH(QString, value);
        QFETCH(QStringList, values);
        QFETCH(bool, wholeText);
        const CaselessMatch match = SqlDialect().caselessMatch(QStringLiteral("F"), value);
        // The field name is passed through as given.
        QCOMPARE(match.field, QStringLiteral("F"));
        QCOMPARE(match.values, values);
        QCOMPARE(match.wholeText, wholeText);
    }

    // The accepted rows are SELECT * FROM a bare table name, with or without one ORDER BY field;
    // descending order, two order fields, a quoted table and empty text are refused, with table
    // and order left empty.
    void sourceTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("order");
        QTest::newRow("table only") << "SELECT * FROM T" << true << "T"
                                    << "";
        QTest::newRow("ordered") << "SELECT * FROM TenantTable ORDER BY TenantLastName" << true
                                 << "TenantTable"
                                 << "TenantLastName";
        // Keywords match in any letter case, runs of spaces and tabs separate words, and a
        // trailing semicolon with spaces is dropped.
        QTest::newRow("any case, spaces, semicolon")
            << "  select  *\tfrom Visits order   by Day ; " << true << "Visits"
            << "Day";
        QTest::newRow("descending") << "SELECT * FROM T ORDER BY Name DESC" << false << ""
                                    << "";
        QTest::newRow("two order fields") << "SELECT * FROM T ORDER BY A, B" << false << ""
                                          << "";
        QTest::newRow("quoted table") << "SELECT * FROM \"T\"" << false << ""
                                      << "";
        QTest::newRow("empty") << "" << false << ""
                               << "";
    }
    void sourceTexts()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QFETCH(QString, table);
        QFETCH(QString, order);
        // Twice: the second answer comes from what the first one kept.
        for (int pass = 0; pass < 2; ++pass) {
            // has_value must agree on both passes, so a refusal held from the first pass must also
            // be a refusal on the second.
            const std::optional<sk::RecordsetSource> source = sk::parseSelectSource(text);
            QCOMPARE(source.has_value(), accepted);
            if (source) {
                QCOMPARE(source->table, table);
                QCOMPARE(source->orderField, order);
            }
        }
    }
};

// QTEST_MAIN supplies main for this test class.
QTEST_MAIN(TestRecordsetSql)
#include "tst_recordsetsql.moc"
