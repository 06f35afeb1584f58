// Data files that are not the program's database: random bytes, truncated copies of a real
// one, an empty file, SQLite files without our tables, no file at all. Every screen says
// "Could not locate the database" (or stays silent where it reports nothing), nothing
// crashes, and the file is neither modified nor recreated.
#include "ScreenUse.h"
#include "TestEnv.h"
#include "TestFiles.h"

#include "data/Database.h"
#include "data/Fields.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <sqlite3.h>

using sk::test::ScreenUse;
namespace db = sk::db;
namespace f = sk::fields;

using sk::test::folderEntries;
using sk::test::readFile;
using sk::test::writeFile;

namespace {

// Expected from every screen but IsPlateRegistered, which reports nothing.
const QString kCannotLocate = QStringLiteral("Could not locate the database");

// A real data file of many pages: the probe tenant and visit and 300 more tenants.
QByteArray realDataFile(const sk::test::TestEnv& env)
{
    // The 300 extra tenants, each with a 320-character comment, make the file large enough for the
    // check of over 100 KiB in the data function.
    env.installEmptyDatabase();
    db::openConnection();
    db::openTenantRecordset(f::TenantTable, sk::Recordset::CommandType::Table);
    // All 301 inserts (i runs 0 to 300) go into one transaction; return codes of BEGIN and COMMIT
    // are not checked.
    sqlite3_exec(db::dbConnection->handle(), "BEGIN", nullptr, nullptr, nullptr);
    for (int i = 0; i <= 300; ++i) {
        db::rsTenant->addNew();
        for (const QString& field : f::tenantFields())
            db::rsTenant->setValue(field, field + QString::number(i));
        // Row 0 carries the probe suite, plate and stall; rows 1 to 300 get suites 1001 to 1300.
        db::rsTenant->setValue(f::TenantSuiteNo,
                               i ? QString::number(1000 + i) : sk::test::kProbeSuite);
        db::rsTenant->setValue(f::TenantComments, QStringLiteral("comment ").repeated(40));
        if (i == 0) {
            db::rsTenant->setValue(f::TenantPrimaryParkVehPlateNo, sk::test::kProbePlate);
            db::rsTenant->setValue(f::TenantPrimaryParkStallNo, sk::test::kProbeStall);
        }
        db::rsTenant->update();
    }
    sqlite3_exec(db::dbConnection->handle(), "COMMIT", nullptr, nullptr, nullptr);
    db::CloseDatabase();
    // The bytes are kept and the file removed, so each test row writes its own contents into a
    // fresh program folder.
    const QByteArray bytes = readFile(env.databasePath());
    QFile::remove(env.databasePath());
    return bytes;
}

// A SQLite file made by another program with the statements given.
QByteArray foreignDatabase(const QString& folder, const char* statements)
{
    const QString path = folder + QStringLiteral("/foreign.db");
    sqlite3* handle = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &handle);
    sqlite3_exec(handle, statements, nullptr, nullptr, nullptr);
    // Closed before reading so the bytes hold everything written; in WAL mode, closing the last
    // connection checkpoints the log into the main file.
    sqlite3_close(handle);
    const QByteArray bytes = readFile(path);
    QFile::remove(path);
    return bytes;
}

// What every screen does with a data file it cannot use.
QList<ScreenUse> everyScreenCannotLocate()
{
    // Compared through describe() with what useEveryScreen records for the same screens, in this
    // order.
    return {
        {"Add Tenant", true, "not added", {kCannotLocate}},
        {"Tenant records: save", false, "", {kCannotLocate}},
        {"Tenant records: delete", false, "", {kCannotLocate}},
        {"Tenant search: plate", true, "", {kCannotLocate}},
        {"Tenant search: suite", true, "", {kCannotLocate}},
        {"Tenant search: stall", true, "", {kCannotLocate}},
        {"Add Visitor", true, "not added", {kCannotLocate}},
        {"Visitor search", false, "", {kCannotLocate}},
        {"Find Vehicle", false, "", {kCannotLocate}},
        {"Tenant report", false, "", {kCannotLocate}},
        {"IsPlateRegistered", false, "not registered", {}},
    };
}

} // namespace

class TestCorruptDatabase : public QObject {
    Q_OBJECT

private slots:
    // Runs after every row, so a failed comparison does not leave the next row with an open
    // connection.
    void cleanup() { db::CloseDatabase(); }

    void unusableFilesAreReportedAndLeftAlone_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<bool>("exists");

        // SK_TEST_SEED, when set, fixes the random files; the seed is printed and put into each
        // row's name so a failing row can be made again.
        const quint32 seed = qEnvironmentVariableIsSet("SK_TEST_SEED")
                                 ? quint32(qEnvironmentVariableIntValue("SK_TEST_SEED"))
                                 : QRandomGenerator::global()->generate();
        qInfo("seed %u (set SK_TEST_SEED to repeat)", seed);
        QRandomGenerator random(seed);
        auto randomBytes = [&](qsizetype size) {
            QByteArray bytes(size, Qt::Uninitialized);
            for (char& c : bytes)
                c = char(random.bounded(256));
            return bytes;
        };
        for (qsizetype size : {1, 100, 4096, 65536, 1 << 20})
            QTest::addRow("random bytes, %lld bytes, seed %u", qlonglong(size), seed)
                << randomBytes(size) << true;

        sk::test::TestEnv env;
        const QByteArray real = realDataFile(env);
        // Over 100 KiB, half the file is over 50 KiB, so the cut sizes rise in order: 16, 50, 100,
        // 4096, half, size - 4096, size - 1.
        QVERIFY(real.size() > 100 * 1024);
        for (qsizetype size : {qsizetype(16), qsizetype(50), qsizetype(100), qsizetype(4096),
                               real.size() / 2, real.size() - 4096, real.size() - 1})
            QTest::addRow("real file cut to %lld of %lld bytes", qlonglong(size),
                          qlonglong(real.size()))
                << real.left(size) << true;
        // The real file with its header's magic text damaged.
        QByteArray badHeader = real;
        // Byte 0 is the first character of the SQLite header's magic text.
        badHeader[0] = 'X';
        QTest::newRow("real file, damaged header") << badHeader << true;

        QTest::newRow("empty file") << QByteArray() << true;
        // Same empty contents as the row above; only whether a file is written differs.
        QTest::newRow("no file") << QByteArray() << false;

        // Each foreign file is built in this folder and removed again once read, so the folder is
        // left as it was.
        const QString folder = env.programFolder();
        QTest::newRow("SQLite file without our tables")
            << foreignDatabase(folder, "CREATE TABLE Other (a TEXT); INSERT INTO Other VALUES "
                                       "('x');")
            << true;
        QTest::newRow("SQLite file, tenant table lacks a field")
            << foreignDatabase(folder, "CREATE TABLE TenantTable (TenantSuiteNo TEXT, "
                                       "TenantLastName TEXT); CREATE TABLE VisitorParking "
                                       "(VisitorParkingDate DATE);")
            << true;
        QTest::newRow("SQLite file in WAL mode without our tables")
            << foreignDatabase(folder, "PRAGMA journal_mode=WAL; CREATE TABLE Other (a TEXT);")
            << true;
        QTest::newRow("SQLite file without any table") << foreignDatabase(folder, "") << true;
    }

    void unusableFilesAreReportedAndLeftAlone()
    {
        QFETCH(QByteArray, contents);
        QFETCH(bool, exists);
        sk::test::TestEnv env;
        if (exists)
            QVERIFY(writeFile(env.databasePath(), contents));
        // Taken before any screen runs; for a missing file it is never compared.
        const QDateTime modified = QFileInfo(env.databasePath()).lastModified();
        // The folder's listing before the screens run, so any file they leave behind, a journal or
        // a recreated database, shows up as a difference.
        const QStringList entries = folderEntries(env.programFolder());

        const QList<ScreenUse> uses = sk::test::useEveryScreen(env);
        // Comparing the described text makes a mismatch print which screen differed.
        QCOMPARE(sk::test::describe(uses), sk::test::describe(everyScreenCannotLocate()));

        QCOMPARE(folderEntries(env.programFolder()), entries);
        QCOMPARE(QFileInfo::exists(env.databasePath()), exists);
        if (exists) {
            // Both the bytes and the modification time must be unchanged, which also catches a
            // write that put back the same bytes.
            QVERIFY(readFile(env.databasePath()) == contents);
            QCOMPARE(QFileInfo(env.databasePath()).lastModified(), modified);
        }
    }
};

QTEST_MAIN(TestCorruptDatabase)
#include "tst_corrupt_database.moc"
