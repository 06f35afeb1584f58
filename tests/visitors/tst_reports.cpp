/*
 * Tests for the tenant report. The report is opened from the main window's menu or by
 * showTenantReport, and it appears as a non-modal preview window found with openPreviews. Its
 * content is checked by saving it as a PDF, with the file dialog answered in advance, and reading
 * each page's text back. cleanup closes every preview, deletes the closed windows and closes the
 * database, so the next case starts with none of them open. The cases cover sort order, column
 * alignment, paging, a missing file, the file lock, and rows outliving the connection.
 */
#include "PdfText.h"
#include "Previews.h"
#include "TestEnv.h"
#include "VisitorTestData.h"

#include "app/frmMain.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "platform/ReportPreview.h"
#include "visitors/VisitorCommands.h"

#include <sqlite3.h>

using sk::MessageBox;
using sk::test::openPreviews;
using sk::test::Tenant;
namespace db = sk::db;

namespace {
// Saves the open report through its own Save as PDF and reads it back, page by page.
QStringList savedPages(sk::report::PreviewWindow* report, const QString& path)
{
    // The path is queued before saveAsPdf so that the save dialog is answered without a user.
    sk::FileDialog::queueAnswer(path);
    report->saveAsPdf();
    return sk::test::pdfPages(path);
}

// The column headings as one line, the form squeezedLines gives them.
const QString kHeadings =
    QStringLiteral("Suite Number: Tenant Last Names: Parking Stalls: Telephone No:");
} // namespace

class TestReports : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        for (auto* preview : openPreviews())
            preview->close();
        // Windows closed above are only scheduled for deletion; flushing DeferredDelete destroys
        // them before the next test looks for previews.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        db::CloseDatabase();
    }

    void tenantReportListsTenantsByLastName()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        // "adams" is listed first although a plain character-code comparison would put it after
        // "Clark", so the sort ignores case.
        sk::test::storeTenants({
            {"B2", "Baker", "Brown", "250-555-0102", "P12", "A7", {}, {}},
            {"A1", "adams", "", "250-555-0101", "P3", "", {}, {}},
            {"C3", "Clark", "Cole", "", "", "A9", {}, {}},
        });
        frmMain w;
        w.findChild<QAction*>("mnuTenantsReports")->trigger();
        QVERIFY(env.modalTitles().isEmpty()); // not a modal dialog
        QVERIFY(MessageBox::shownMessages().isEmpty());
        const auto previews = openPreviews();
        QCOMPARE(previews.size(), 1);
        sk::report::PreviewWindow* report = previews[0];
        QCOMPARE(report->windowTitle(), QStringLiteral("Tenant Report"));
        QCOMPARE(report->windowModality(), Qt::NonModal);
        QVERIFY(db::rsTenant && db::rsTenant->isOpen()); // open until the window closes

        const QStringList pages = savedPages(report, env.programFolder() + "/tenants.pdf");
        QCOMPARE(pages.size(), 1);
        // Empty fields leave nothing on the squeezed line, e.g. C3 has no phone or primary stall
        // and reads "C3 Clark Cole A9".
        QCOMPARE(sk::test::squeezedLines(pages[0]),
                 (QStringList{
                     "Tenant Report", QLocale().toString(QDate::currentDate(), QLocale::LongFormat),
                     kHeadings, "A1 adams P3 250-555-0101", "B2 Baker Brown P12 A7 250-555-0102",
                     "C3 Clark Cole A9", "Page 1 of 1"}));

        // Each tenant is one line, its fields in their columns.
        const QStringList raw = pages[0].split('\n');
        const auto lineOf = [&](const QString& start) {
            for (const QString& l : raw)
                if (l.trimmed().startsWith(start))
                    return l;
            return QString();
        };
        const QString baker = lineOf("B2");
        const QString clark = lineOf("C3");
        // Equal offsets on the raw lines show that the same field starts in the same column for
        // every tenant.
        QCOMPARE(clark.indexOf("Clark"), baker.indexOf("Baker"));
        QCOMPARE(clark.indexOf("Cole"), baker.indexOf("Brown"));
        QCOMPARE(clark.indexOf("A9"), baker.indexOf("A7"));

        QVERIFY(report->close());
        // Closing the preview releases the connection and both recordsets.
        QVERIFY(!db::dbConnection && !db::rsTenant && !db::rsVisitor);
    }

    void aThreePageReportNumbersEveryPage()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        // Sixty tenants take three pages on Letter and on A4 alike.
        QList<Tenant> tenants;
        // Tenants are stored in reverse, S60 down to S1, with zero-padded names, so text order
        // equals number order and the report's order cannot come from insertion.
        for (int i = 60; i >= 1; --i)
            tenants.append({QStringLiteral("S%1").arg(i),
                            QStringLiteral("Name%1").arg(i, 2, 10, QChar('0')),
                            {},
                            {},
                            {},
                            {},
                            {},
                            {}});
        sk::test::storeTenants(tenants);
        sk::commands::showTenantReport(nullptr);
        QCOMPARE(openPreviews().size(), 1);
        const QStringList pages = savedPages(openPreviews()[0], env.programFolder() + "/t.pdf");
        QCOMPARE(pages.size(), 3);
        const QString date = QLocale().toString(QDate::currentDate(), QLocale::LongFormat);
        QStringList names;
        for (int p = 0; p < 3; ++p) {
            const QStringList lines = sk::test::squeezedLines(pages[p]);
            // Only the first page carries the title, while every page carries the date, the
            // headings and its own page number.
            QCOMPARE(lines.count("Tenant Report"), p == 0 ? 1 : 0);
            QVERIFY(lines.contains(date));
            QVERIFY(lines.contains(kHeadings));
            QCOMPARE(lines.last(), QStringLiteral("Page %1 of 3").arg(p + 1));
            static const QRegularExpression detail(QStringLiteral("^S\\d+ (Name\\d+)$"));
            for (const QString& line : lines)
                if (const auto m = detail.match(line); m.hasMatch())
                    names.append(m.captured(1));
        }
        QCOMPARE(names.size(), 60);
        QCOMPARE(names.first(), QStringLiteral("Name01"));
        QCOMPARE(names.last(), QStringLiteral("Name60"));
        QVERIFY(std::is_sorted(names.begin(), names.end()));
    }

    void aDatabaseErrorShowsNoReport()
    {
        sk::test::TestEnv env; // no data file
        sk::commands::showTenantReport(nullptr);
        QVERIFY(openPreviews().isEmpty());
        QCOMPARE(MessageBox::shownMessages().size(), 1);
        QCOMPARE(MessageBox::shownMessages()[0].text,
                 QStringLiteral("Could not locate the database"));
        QCOMPARE(MessageBox::shownMessages()[0].icon, MessageBox::Icon::Critical);
    }

    void anOpenReportLeavesTheFileFreeForWriters()
    {
        // The rows are read in one go under one read lock, released before the window shows.
        SK_DATA_FILE_ONLY("the file's lock");
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        sk::test::storeTenants(
            {{"A1", "Adams", {}, {}, {}, {}, {}, {}}, {"B2", "Baker", {}, {}, {}, {}, {}, {}}});
        sk::commands::showTenantReport(nullptr);
        QCOMPARE(openPreviews().size(), 1);
        QCOMPARE(openPreviews()[0]->document().rows().rowCount(), 2);
        sqlite3* other = nullptr;
        QCOMPARE(sqlite3_open(env.databasePath().toUtf8().constData(), &other), SQLITE_OK);
        // A zero busy timeout makes a held lock fail at once instead of waiting. BEGIN EXCLUSIVE
        // succeeds only if no other connection holds a lock on the file.
        sqlite3_busy_timeout(other, 0);
        QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        // Rolling back releases the exclusive lock before the connection closes.
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
    }

    void theReportKeepsItsRowsWhenAnotherScreenClosesTheDatabase()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        sk::test::storeTenants({{"A1", "Adams", {}, {}, {}, {}, {}, {}}});
        sk::commands::showTenantReport(nullptr);
        QCOMPARE(openPreviews().size(), 1);
        db::CloseDatabase(); // as any screen does when it is done
        const QStringList pages = savedPages(openPreviews()[0], env.programFolder() + "/t.pdf");
        // pages.value(0) gives an empty string when no page was read, so a missing page fails the
        // check instead of crashing.
        QVERIFY(sk::test::squeezedLines(pages.value(0)).contains("A1 Adams"));
    }
};

QTEST_MAIN(TestReports)
#include "tst_reports.moc"
