// The export and import commands of the main window: in the File menu, offered by the
// toolbar's Customize dialog, and each running its command.
#include "CustomizeOffers.h"
#include "TestEnv.h"
#include "TestFiles.h"
#include "TestSql.h"

#include "app/frmMain.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"

using sk::MessageBox;

class TestTransferCommands : public QObject {
    Q_OBJECT

private slots:
    void offeredByCustomizeOnly()
    {
        sk::test::TestEnv env;
        frmMain w;
        // The captions are what the toolbar's Customize dialog lists as addable.
        const QStringList offered = sk::test::offeredByCustomize(env, w);
        for (const char* caption : {"Import Tenants", "Export Tenants", "Export Visitor Log"})
            QVERIFY2(offered.contains(caption), caption);
        for (const char* key : {"ImportTenants", "ExportTenants", "ExportVisitorLog"}) {
            // None of the three is on the default toolbar, yet each has an icon ready for when it
            // is added.
            QVERIFY(!w.toolbarLayout().contains(key));
            QVERIFY(!w.toolbarAction(key)->icon().isNull());
        }
        // The 32-pixel images are compared so that import and export do not share a picture.
        QVERIFY(w.toolbarAction("ImportTenants")->icon().pixmap(32).toImage() !=
                w.toolbarAction("ExportTenants")->icon().pixmap(32).toImage());
    }

    void commandsRun_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("proposed"); // the file name the Save dialog proposes
        QTest::addColumn<QString>("message");
        QTest::addColumn<QByteArray>("file"); // after the byte-order mark and the header
        // The tenant row is the suite and last name followed by sixteen commas for empty columns,
        // eighteen fields in all. Visits come out by date, 03-04 before 03-05, though they were
        // inserted the other way round.
        QTest::newRow("Export Tenants") << "mnuFileExportTenants"
                                        << "ExportTenants"
                                        << "Tenants.csv"
                                        << "1 tenant was exported to out.csv."
                                        << QByteArray("101,Adams" + QByteArray(16, ',') + "\r\n");
        QTest::newRow("Export Visitor Log")
            << "mnuFileExportVisitorLog"
            << "ExportVisitorLog"
            << "Visitor Log.csv"
            << "2 visits were exported to out.csv."
            << QByteArray("2024-03-04,,,XYZ9,,,No\r\n2024-03-05,,,ABC123,,,No\r\n");
    }
    void commandsRun()
    {
        QFETCH(QString, action);
        QFETCH(QString, key);
        QFETCH(QString, proposed);
        QFETCH(QString, message);
        QFETCH(QByteArray, file);
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        QCOMPARE(env.execSql("INSERT INTO TenantTable (TenantSuiteNo, TenantLastName) VALUES "
                             "('101', 'Adams'); INSERT INTO VisitorParking "
                             "(VisitorParkingDate, VisitorParkingVehPlateNo) VALUES "
                             "('2024-03-05', 'ABC123'), ('2024-03-04', 'XYZ9')"),
                 QString());
        frmMain w;
        const QString out = env.programFolder() + "/out.csv";
        // Run 0 uses the menu action and run 1 the toolbar key, and both must give the same
        // dialog, message and file. Removing out first ensures each run's check reads its own
        // file.
        for (int run = 0; run < 2; ++run) {
            QFile::remove(out);
            sk::FileDialog::queueAnswer(out);
            if (run == 0)
                w.findChild<QAction*>(action)->trigger();
            else
                w.dispatchToolbarKey(key);
            const sk::FileDialog::SaveOptions shown = sk::FileDialog::shownDialogs().constLast();
            QCOMPARE(shown.fileName, proposed);
            QCOMPARE(shown.filterDescription + " (" + shown.filterPattern + ")",
                     QStringLiteral("CSV files (*.csv)"));
            QVERIFY(shown.confirmOverwrite);
            QCOMPARE(MessageBox::shownMessages().constLast().text, message);
            const QByteArray written = sk::test::readFile(out);
            QVERIFY(written.startsWith("\xEF\xBB\xBF"));
            // Skipping past the first CRLF drops the byte-order mark and header, leaving only the
            // data rows to compare.
            QCOMPARE(written.mid(written.indexOf("\r\n") + 2), file);
        }
        // Cancel in the Save dialog writes nothing and says nothing.
        MessageBox::clearShown();
        QFile::remove(out);
        // A nullopt answer stands for Cancel in the Save dialog.
        sk::FileDialog::queueAnswer(std::nullopt);
        w.findChild<QAction*>(action)->trigger();
        QVERIFY(!QFile::exists(out));
        QVERIFY(MessageBox::shownMessages().isEmpty());
    }

    // A file that cannot be written is said so, and an older one of that name stays whole.
    void unwritableTargetIsReported()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        frmMain w;
        // The folder "none" does not exist, so the write fails; this must show a Critical message.
        sk::FileDialog::queueAnswer(env.programFolder() + "/none/out.csv");
        w.findChild<QAction*>("mnuFileExportTenants")->trigger();
        const MessageBox::Shown shown = MessageBox::shownMessages().constLast();
        QVERIFY2(shown.text.startsWith("The file could not be written:\r\n"),
                 qPrintable(shown.text));
        QCOMPARE(shown.icon, MessageBox::Icon::Critical);

        // No database: the database message, and the earlier file untouched.
        const QString earlier = env.programFolder() + "/earlier.csv";
        QVERIFY(sk::test::writeFile(earlier, "kept"));
        // A server run points at a database name that is never created, and a file run removes the
        // data file. Either way the export is expected to stop at the database, before earlier.csv
        // is replaced.
        if (sk::test::testOnServer())
            qputenv("STALLKEEPER_SERVER",
                    sk::test::testDatabaseUri(QStringLiteral("sk_no_such_database")).toUtf8());
        else
            QFile::remove(env.databasePath());
        sk::FileDialog::queueAnswer(earlier);
        w.findChild<QAction*>("mnuFileExportVisitorLog")->trigger();
        QCOMPARE(MessageBox::shownMessages().constLast().text,
                 QStringLiteral("Could not locate the database"));
        QCOMPARE(sk::test::readFile(earlier), QByteArray("kept"));
    }
};

QTEST_MAIN(TestTransferCommands)
#include "tst_transfercommands.moc"
