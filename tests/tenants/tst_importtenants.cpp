// Import Tenants: the file chosen, the counts before the operator confirms, every problem
// in a list that can be copied, the update box, and all or nothing.
#include "TestEnv.h"
#include "TestFiles.h"
#include "TestSql.h"

#include "data/Database.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "tenants/TenantCommands.h"
#include "tenants/frmImportTenants.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

using sk::MessageBox;
using sk::test::querySql;

namespace {

QPushButton* button(QDialog* d, const char* name)
{
    return sk::test::child<QPushButton>(d, name);
}
QString counts(QDialog* d)
{
    return sk::test::child<QLabel>(d, "lblCounts")->text();
}
// The texts in the problem list, in the order they are shown.
QStringList problems(QDialog* d)
{
    QStringList list;
    auto* box = sk::test::child<QListWidget>(d, "lstProblems");
    for (int i = 0; i < box->count(); ++i)
        list.append(box->item(i)->text());
    return list;
}
// The row order is rowid order, so an updated row keeps its place and added rows follow it; this
// shows an update apart from a delete-and-add.
QStringList suites(const QString& path)
{
    return querySql(path, "SELECT TenantSuiteNo || ' ' || TenantLastName FROM TenantTable ORDER "
                          "BY rowid");
}

// Suite 4B is stored.
void storeOne(const QString& path)
{
    // On a mismatch QCOMPARE returns from this helper only, so the calling test goes on and fails
    // later on the missing row.
    QCOMPARE(sk::test::execSql(path, "INSERT INTO TenantTable (TenantSuiteNo, TenantLastName) "
                                     "VALUES ('4B', 'Stored')"),
             QString());
}

} // namespace

class TestImportTenants : public QObject {
    Q_OBJECT

private slots:
    void countsThenImport()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        storeOne(env.databasePath());
        const QString file = env.programFolder() + "/tenants.csv";
        QVERIFY(sk::test::writeFile(file, "TenantSuiteNo,TenantLastName\r\n12,adams\r\n"
                                          "4b,baker\r\n13,carter\r\n"));
        // importTenants shows the dialog modally, so the whole check runs inside the script. The
        // inner lambda lets a failing QVERIFY or QCOMPARE return from it while the script still
        // returns the dialog's result.
        env.onModal([&](QDialog* d) {
            [&] {
                QVERIFY(!button(d, "cmdImport")->isEnabled());
                // The answer is queued before Browse is clicked, so the recorded file chooser
                // returns this path without being shown.
                sk::FileDialog::queueAnswer(file);
                button(d, "cmdBrowse")->click();
                QCOMPARE(sk::FileDialog::shownOpenDialogs().constLast().filterPattern,
                         QStringLiteral("*.csv"));
                QCOMPARE(sk::test::child<QLineEdit>(d, "txtImportFile")->text(), file);
                // Suite 4B is stored: refused until the operator lets it be updated.
                QCOMPARE(problems(d), QStringList{"line 3: suite 4B is already stored"});
                QVERIFY(counts(d).startsWith("Nothing can be imported: the file has 1 problem."));
                QVERIFY(!button(d, "cmdImport")->isEnabled());
                QVERIFY(button(d, "cmdCopyProblems")->isEnabled());

                // Ticking Update judges the file again at once: the 4B line now counts as an
                // update, so three rows give 2 added and 1 updated.
                sk::test::child<QCheckBox>(d, "chkUpdate")->setChecked(true);
                QCOMPARE(problems(d), QStringList{});
                QCOMPARE(counts(d), QStringLiteral("2 tenants will be added and 1 updated. Click "
                                                   "Import to store them."));
                QVERIFY(button(d, "cmdImport")->isEnabled());
                // Nothing is written before Import is clicked.
                QCOMPARE(suites(env.databasePath()), QStringList{"4B Stored"});

                button(d, "cmdImport")->click();
                QCOMPARE(MessageBox::shownMessages().constLast().text,
                         QStringLiteral("2 tenants were added and 1 updated."));
            }();
            // This becomes the value returned by the dialog's modal run, as it is after Import.
            return d->result();
        });
        sk::commands::importTenants(nullptr);
        QCOMPARE(env.modalTitles(), QStringList{"Import Tenants"});
        // The stored 4B row keeps first place and takes the imported name Baker; 12 and 13 follow
        // as new rows, their names capitalised.
        QCOMPARE(suites(env.databasePath()), (QStringList{"4B Baker", "12 Adams", "13 Carter"}));
    }

    void problemsListedAndCopied()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        const QString file = env.programFolder() + "/bad.csv";
        QVERIFY(sk::test::writeFile(file, "TenantSuiteNo,TenantLastName,TenantPrimaryParkVehYear"
                                          "\r\n1,A,99\r\n,B,\r\n2,C,2001\r\n"));
        frmImportTenants dialog;
        dialog.openFile(file);
        const QStringList expected{
            "line 2: TenantPrimaryParkVehYear must be empty or 4 characters long, e.g. 1999 or "
            "2001 (it is 2)",
            "line 3: TenantSuiteNo is empty: every tenant needs a suite number"};
        // Problems are listed in file order, and any problem keeps Import disabled even though one
        // row is good.
        QCOMPARE(problems(&dialog), expected);
        QVERIFY(!button(&dialog, "cmdImport")->isEnabled());

        button(&dialog, "cmdCopyProblems")->click();
        // Copy puts every problem on the clipboard, each followed by a newline.
        QCOMPARE(QGuiApplication::clipboard()->text(), expected.join('\n') + '\n');
        // Ctrl+C in the list copies the problems chosen.
        auto* list = sk::test::child<QListWidget>(&dialog, "lstProblems");
        // The dialog has to be active so that the key press reaches the list through focus.
        QVERIFY(sk::test::showActive(&dialog));
        list->setFocus();
        list->item(1)->setSelected(true);
        QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), expected[1] + '\n');
        // Listing and copying problems writes no tenant.
        QCOMPARE(suites(env.databasePath()), QStringList{});
    }

    // The counts are of what Import stores: the file as it was read, checked again against
    // the stored tenants in the transaction that writes.
    void storedMeanwhileStopsTheImport()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        const QString file = env.programFolder() + "/tenants.csv";
        QVERIFY(sk::test::writeFile(file, "TenantSuiteNo,TenantLastName\r\n4B,New\r\n5,Other\r\n"));
        frmImportTenants dialog;
        dialog.openFile(file);
        QVERIFY(button(&dialog, "cmdImport")->isEnabled());
        // The file is rewritten after it was read. Import still uses the rows as they were read,
        // so the recheck finds 4B, not the 9 now in the file.
        QVERIFY(sk::test::writeFile(file, "TenantSuiteNo,TenantLastName\r\n9,Changed\r\n"));
        storeOne(env.databasePath()); // another program stores suite 4B
        dialog.cmdImport_Click();
        // The recheck inside the writing transaction reports 4B against its line in the file as
        // read, and stores neither row.
        QCOMPARE(problems(&dialog), QStringList{"line 2: suite 4B is already stored"});
        QVERIFY(!button(&dialog, "cmdImport")->isEnabled());
        QCOMPARE(suites(env.databasePath()), QStringList{"4B Stored"});
        // The refusal shows in the list only; no success box appears.
        QVERIFY(MessageBox::shownMessages().isEmpty());
    }

    void unreadableFileAndMissingData()
    {
        sk::test::TestEnv env;
        frmImportTenants dialog;
        // This test installs no data file, and this file does not exist either.
        dialog.openFile(env.programFolder() + "/none.csv");
        QVERIFY(counts(&dialog).startsWith("The file cannot be read: "));
        QVERIFY(!button(&dialog, "cmdImport")->isEnabled());

        // No data file: the operator is told as every screen tells it.
        const QString file = env.programFolder() + "/tenants.csv";
        QVERIFY(sk::test::writeFile(file, "TenantSuiteNo,TenantLastName\r\n1,A\r\n"));
        dialog.openFile(file);
        QCOMPARE(MessageBox::shownMessages().constLast().text,
                 QStringLiteral("Could not locate the database"));
        QVERIFY(!button(&dialog, "cmdImport")->isEnabled());
        // Reporting the missing data file does not create one.
        QVERIFY(!QFile::exists(env.databasePath()));
    }
};

// QTEST_MAIN supplies main, which runs each private slot in turn.
QTEST_MAIN(TestImportTenants)
#include "tst_importtenants.moc"
