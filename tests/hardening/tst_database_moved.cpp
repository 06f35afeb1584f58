// The data file deleted or replaced while a screen has it open. What the screen already
// shows stays on screen; a save, a delete or a new search says what happened instead of
// writing into a file nobody will open again; nothing crashes; no file is recreated, and a
// file that took the old one's place is left alone.
#include "ScreenUse.h"
#include "TestEnv.h"
#include "TestFiles.h"

#include "data/Database.h"
#include "data/Fields.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <sqlite3.h>

using sk::MessageBox;
namespace db = sk::db;
namespace f = sk::fields;
using sk::test::detail::box;
using sk::test::detail::click;

using sk::test::folderEntries;
using sk::test::readFile;
using sk::test::writeFile;

namespace {

const QString kCannotLocate = QStringLiteral("Could not locate the database");

// The texts of the messages shown since the last clearShown.
QStringList messageTexts()
{
    return sk::test::detail::messages();
}

// Another complete data file, with one tenant of its own, under the name `name`.
void makeOtherDataFile(const sk::test::TestEnv& env, const QString& name)
{
    // The real file is moved aside so installEmptyDatabase creates a fresh one under the real
    // name; that one gets the single tenant 777 and is then renamed to `name`, and the original
    // comes back.
    const QString real = env.databasePath();
    const QString aside = real + ".aside";
    QVERIFY(QFile::rename(real, aside));
    env.installEmptyDatabase();
    db::openConnection();
    db::openTenantRecordset(f::TenantTable, sk::Recordset::CommandType::Table);
    db::rsTenant->addNew();
    db::rsTenant->setValue(f::TenantSuiteNo, QStringLiteral("777"));
    db::rsTenant->setValue(f::TenantLastName, QStringLiteral("Other"));
    db::rsTenant->update();
    db::CloseDatabase();
    QVERIFY(QFile::rename(real, env.programFolder() + u'/' + name));
    QVERIFY(QFile::rename(aside, real));
}

QString replacedMessage(const QString& path)
{
    // The lines are joined with CRLF, with kConnectionInvalid as the code and the data file's path
    // in the description.
    return QStringLiteral("Error Code: %1\r\nDescription: The data file %2 was replaced by "
                          "another file while it was open, so nothing was saved. Close this "
                          "window and open it again.\r\nSource: SQLite")
        .arg(sk::kConnectionInvalid)
        .arg(path);
}

} // namespace

class TestDatabaseMoved : public QObject {
    Q_OBJECT

private slots:
    // Closes any connection a test left open, including after a failed comparison.
    void cleanup() { db::CloseDatabase(); }

    void deletedUnderTheBrowser()
    {
        sk::test::TestEnv env;
        // A QVERIFY inside the handler would only return from the handler, so file operations
        // there clear this flag instead, and it is checked once the screen has closed.
        bool steps = true; // the fault was brought about as planned
        env.installEmptyDatabase();
        sk::test::storeProbeData();
        QStringList afterSave, afterDelete;
        QString shownAfterwards;
        env.onModal([&](QDialog* d) {
            // Shown first, so the probe record is already on screen before its file is removed.
            sk::test::showActive(d);
            steps = steps && QFile::remove(env.databasePath());
            MessageBox::clearShown();
            // Answers the delete's confirmation with Yes, so the delete goes ahead and reports the
            // missing file after the question.
            MessageBox::queueAnswer(MessageBox::Button::Yes);
            click(d, "cmdDelete");
            afterDelete = messageTexts();
            MessageBox::clearShown();
            box(d, "txtTenantLastName")->setText("Changed");
            click(d, "cmdUpdate");
            afterSave = messageTexts();
            shownAfterwards = sk::test::detail::browserState(d);
            click(d, "cmdExit");
            return d->result();
        });
        sk::commands::showTenantRecords(nullptr);
        QVERIFY(steps);
        QCOMPARE(afterDelete,
                 (QStringList{"Are you sure you want to delete this record?", kCannotLocate}));
        QCOMPARE(afterSave, QStringList{kCannotLocate});
        // After clearShown the first message is the one from the save, and it must be shown as an
        // error.
        QCOMPARE(MessageBox::shownMessages().value(0).icon, MessageBox::Icon::Critical);
        // What was on screen stays there, edits included.
        QCOMPARE(shownAfterwards, QStringLiteral("Tenant Record: 1 of 1 101"));
        // Empty: neither the delete nor the save made a new data file or a journal beside it.
        QVERIFY(folderEntries(env.programFolder()).isEmpty()); // nothing recreated

        // Opening it again finds no file, and still makes none.
        MessageBox::clearShown();
        // No handler this time; the only expected message comes from opening the browser.
        env.onModal(nullptr);
        sk::commands::showTenantRecords(nullptr);
        QVERIFY(steps);
        QCOMPARE(messageTexts(), QStringList{kCannotLocate});
        QVERIFY(folderEntries(env.programFolder()).isEmpty());
    }

    void replacedUnderTheBrowser()
    {
        sk::test::TestEnv env;
        bool steps = true; // the fault was brought about as planned
        env.installEmptyDatabase();
        sk::test::storeProbeData();
        makeOtherDataFile(env, "other.mdb");
        const QByteArray other = readFile(env.programFolder() + "/other.mdb");
        QStringList afterSave, afterDelete;
        env.onModal([&](QDialog* d) {
            sk::test::showActive(d);
            // Put in place as a restore would: renamed over the open file.
            steps = steps && QFile::remove(env.databasePath());
            steps = steps && QFile::rename(env.programFolder() + "/other.mdb", env.databasePath());
            MessageBox::clearShown();
            box(d, "txtTenantLastName")->setText("Changed");
            click(d, "cmdUpdate");
            afterSave = messageTexts();
            click(d, "cmdExit");
            return d->result();
        });
        sk::commands::showTenantRecords(nullptr);
        QVERIFY(steps);
        // The save must notice the swap and say so, with the path, instead of writing into either
        // file.
        QCOMPARE(afterSave, QStringList{replacedMessage(env.databasePath())});
        // The file now in place keeps exactly its bytes.
        QVERIFY(readFile(env.databasePath()) == other);

        // Opened again, the browser shows the file now in place.
        QString shown;
        env.onModal([&](QDialog* d) {
            shown = sk::test::detail::browserState(d);
            click(d, "cmdExit");
            return d->result();
        });
        sk::commands::showTenantRecords(nullptr);
        QVERIFY(steps);
        // Reopened, the browser reads the file that took the old one's place, with its one tenant,
        // 777.
        QCOMPARE(shown, QStringLiteral("Tenant Record: 1 of 1 777"));
    }

    void overwrittenInPlaceWithGarbage()
    {
        // Same file, other bytes: the engine notices at the next write and refuses it.
        sk::test::TestEnv env;
        bool steps = true; // the fault was brought about as planned
        env.installEmptyDatabase();
        sk::test::storeProbeData();
        // A fixed seed gives the same 64 KiB of garbage on every run.
        QRandomGenerator random(11);
        QByteArray garbage(64 * 1024, Qt::Uninitialized);
        for (char& c : garbage)
            c = char(random.bounded(256));
        QStringList afterSave;
        env.onModal([&](QDialog* d) {
            // Written through the same path, so the open file keeps its identity but holds other
            // bytes.
            steps = steps && writeFile(env.databasePath(), garbage);
            MessageBox::clearShown();
            box(d, "txtTenantLastName")->setText("Changed");
            click(d, "cmdUpdate");
            afterSave = messageTexts();
            click(d, "cmdExit");
            return d->result();
        });
        sk::commands::showTenantRecords(nullptr);
        QVERIFY(steps);
        QCOMPARE(afterSave, QStringList{kCannotLocate});
        QVERIFY(readFile(env.databasePath()) == garbage);
        // Only SK.mdb remains, with no journal beside it.
        QCOMPARE(folderEntries(env.programFolder()), QStringList{"SK.mdb"});
    }

    void deletedUnderTheVisitorSearch()
    {
        sk::test::TestEnv env;
        bool steps = true; // the fault was brought about as planned
        env.installEmptyDatabase();
        sk::test::storeProbeData();
        QStringList afterSearch;
        env.onModal([&](QDialog* d) {
            // Removed while the search window is open, before any search has run.
            steps = steps && QFile::remove(env.databasePath());
            MessageBox::clearShown();
            box(d, "txtVisitorParkingVehPlateNo")->setText(sk::test::kProbePlate);
            click(d, "cmdSearch");
            afterSearch = messageTexts();
            click(d, "CancelButton");
            return d->result();
        });
        sk::commands::showVisitorSearch(nullptr);
        QVERIFY(steps);
        QCOMPARE(afterSearch, QStringList{kCannotLocate});
        QVERIFY(folderEntries(env.programFolder()).isEmpty());
    }

    void deletedUnderTheTenantSearchAndAddScreens()
    {
        sk::test::TestEnv env;
        bool steps = true; // the fault was brought about as planned
        env.installEmptyDatabase();
        sk::test::storeProbeData();
        env.onModal([&](QDialog* d) {
            QFile::remove(env.databasePath());
            box(d, "txtTenantLicensePlateNo")->setText(sk::test::kProbePlate);
            click(d, "cmdSearchLicensePlateNo");
            click(d, "CancelButton");
            return d->result();
        });
        MessageBox::clearShown();
        sk::commands::showTenantSearch(nullptr);
        QVERIFY(steps);
        QCOMPARE(messageTexts(), QStringList{kCannotLocate});

        // The search above left no data file, so the add screens get a fresh one; each handler
        // below removes it again.
        env.installEmptyDatabase();
        for (auto add : {&sk::commands::showTenantAdd, &sk::commands::showVisitorAdd}) {
            env.onModal([&](QDialog* d) {
                QFile::remove(env.databasePath());
                // The two add screens have different boxes; box returns null for a name the dialog
                // lacks, so only the boxes that exist are filled.
                for (const char* name :
                     {"txtTenantSuiteNumber", "txtTenantLastName", "txtVisitorParkingVehPlateNo"})
                    if (QLineEdit* b = box(d, name))
                        b->setText("X1");
                // The tenant add screen's button is cmdTenantAdd, the visitor's cmdAdd.
                click(d, d->findChild<QPushButton*>("cmdTenantAdd") ? "cmdTenantAdd" : "cmdAdd");
                click(d, "cmdCancel");
                return d->result();
            });
            MessageBox::clearShown();
            add(nullptr);
            QVERIFY(steps);
            QCOMPARE(messageTexts(), QStringList{kCannotLocate});
            QVERIFY(folderEntries(env.programFolder()).isEmpty());
        }
    }

    void deletedUnderAnOpenReport()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        sk::test::storeProbeData();
        MessageBox::clearShown();
        sk::commands::showTenantReport(nullptr);
        sk::report::PreviewWindow* report = sk::test::detail::openReport("drTenant");
        QVERIFY(report);
        QVERIFY(QFile::remove(env.databasePath()));
        // Paging after the removal must neither crash nor show a message.
        report->lastPage();
        report->firstPage();
        QVERIFY(report->close());
        // Runs the pending deleteLater calls, so the window's teardown has happened before the
        // connection and recordset are checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Closing the report released both the connection and the tenant recordset.
        QVERIFY(!db::dbConnection && !db::rsTenant);
        QVERIFY(MessageBox::shownMessages().isEmpty());
        QVERIFY(folderEntries(env.programFolder()).isEmpty());
    }
};

QTEST_MAIN(TestDatabaseMoved)
#include "tst_database_moved.moc"
