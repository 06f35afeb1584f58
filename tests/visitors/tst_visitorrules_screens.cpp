// Where the operator meets the building's visitor rules: Add Visitor's notice as the plate
// box is left, the visitor search's, and the Over-Limit Report with its messages.
#include "PdfText.h"
#include "Previews.h"
#include "TestEnv.h"
#include "TestSql.h"

#include "app/frmMain.h"
#include "data/Database.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "platform/ReportPreview.h"
#include "visitors/VisitorCommands.h"
#include "visitors/frmVisitorParkingAdd.h"
#include "visitors/frmVisitorParkingSearch.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using sk::MessageBox;
using sk::test::openPreviews;
namespace db = sk::db;

namespace {

// A fixed date, so the day offsets in the seed and the counts in the expected notices never depend
// on when the tests run; only the search test uses today's date, because the search counts as of
// today.
const QDate kAsOf(2024, 6, 15);

// Builds one INSERT per pair, dating each visit `offset` days from `end`, all at noon in suite 2A
// with the same ticket value; for example, end 2024-06-15 with offset -1 stores '2024-06-14'. An
// empty list gives an empty string.
QString visits(const QDate& end, const QList<std::pair<int, QString>>& dayAndPlate,
               const QString& ticket = QStringLiteral("No"))
{
    QString sql;
    for (const auto& [offset, plate] : dayAndPlate)
        sql += QStringLiteral("INSERT INTO VisitorParking (VisitorParkingDate, VisitorParkingTime, "
                              "TenantSuiteNo, VisitorParkingVehPlateNo, VisitorCitationIssued) "
                              "VALUES ('%1', '12:00:00', '2A', '%2', '%3');")
                   .arg(end.addDays(offset).toString(Qt::ISODate), plate, ticket);
    return sql;
}

// At most 2 days in 7 and 4 in 365; "NEAR 1" has 2 days in the week before `end`, "FAR 2"
// 4 days in the year, "TEN 3" is a tenant's.
void seed(const sk::test::TestEnv& env, const QDate& end, bool limits = true)
{
    // Each test gets its own blank file, so rows from one data row never reach the next.
    env.installEmptyDatabase();
    // With end June 15, "NEAR 1" and "near-1" fall on June 14 and 13, and the tests count them as
    // one plate. The four "FAR 2" spellings lie 10 to 40 days back: outside the week, but four
    // days in the year. The visit being logged adds the third or fifth day that the expected
    // notices name.
    QString sql = visits(end, {{-1, "NEAR 1"},
                               {-2, "near-1"},
                               {-10, "FAR 2"},
                               {-20, "FAR 2"},
                               {-30, "far 2"},
                               {-40, "FAR 2"}}) +
                  "INSERT INTO TenantTable (TenantSuiteNo, TenantPrimaryParkStallNo, "
                  "TenantPrimaryParkVehPlateNo) VALUES ('303', 'P3', 'TEN 3');";
    // Without these rows the building has no limits, and the tests expect no limit notice at all,
    // although a tenant's plate is still noticed.
    if (limits)
        sql += "INSERT INTO BuildingSettings VALUES ('VisitorMaxDaysInWindow', '2'), "
               "('VisitorWindowDays', '7'), ('VisitorMaxDaysPerYear', '4');";
    // An empty result means the whole script ran.
    QCOMPARE(env.execSql(sql), QString());
}

// "3 of the last 7" is the two logged days plus the day of the visit being logged; "5 in the last
// 365" is the four FAR 2 days plus that day.
const QString kNearWindow =
    QStringLiteral("Over the visitor limit: parked on 3 of the last 7 days (limit 2).");
const QString kFarYear =
    QStringLiteral("Over the yearly limit: parked on 5 days in the last 365 (limit 4).");
const QString kTenant = QStringLiteral("Registered to a tenant: suite 303, stall P3.");

// A hidden label gives no lines even if it still holds old text, so "no notice" compares equal to
// an empty list. A notice of several lines compares line by line.
QStringList shownLines(QLabel* label)
{
    return label->isVisible() ? label->text().split(u'\n') : QStringList();
}

// Holds the dialog with the two widgets the tests read, which are looked up once the dialog is
// shown.
struct AddDialog {
    frmVisitorParkingAdd dialog;
    QLineEdit* plate = nullptr;
    QLabel* notice = nullptr;

    // Returns false when the dialog cannot be made active or either widget is not found, so
    // QVERIFY fails before a null widget is used.
    bool open()
    {
        dialog.load();
        if (!sk::test::showActive(&dialog))
            return false;
        plate = sk::test::child<QLineEdit>(&dialog, "txtVisitorParkingVehPlateNo");
        notice = sk::test::child<QLabel>(&dialog, "lblPlateNotice");
        return plate && notice;
    }
    void setDate(const QDate& date)
    {
        sk::test::child<QDateEdit>(&dialog, "dtpVisitorParkingDate")->setDate(date);
    }
    // Typed, then left with Tab, as the operator does.
    void typePlate(const QString& text)
    {
        // Select all first so the typed text replaces any earlier plate instead of being appended
        // to it.
        plate->setFocus();
        plate->selectAll();
        QTest::keyClicks(plate, text);
        QTest::keyClick(plate, Qt::Key_Tab);
    }
};

} // namespace

class TestVisitorRulesScreens : public QObject {
    Q_OBJECT

private slots:
    // Runs after every test function, so an open database or a report preview never carries into
    // the next one.
    void cleanup()
    {
        db::CloseDatabase();
        for (auto* preview : openPreviews())
            preview->close();
    }

    void addVisitorNotice_data()
    {
        // daysBack moves the dialog's date back from kAsOf. The plates are typed in other cases
        // and punctuation, so every row also checks that spelling is ignored.
        QTest::addColumn<QString>("plate");
        QTest::addColumn<int>("daysBack");
        QTest::addColumn<bool>("limits");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("over the window, the visit counted")
            << "near 1" << 0 << true << QStringList{kNearWindow};
        // Logged for a day before both visits: neither counts, only the visit being logged.
        QTest::newRow("the dialog's date in the past") << "NEAR-1" << 3 << true << QStringList{};
        // Logged on the day of the latest visit: that day counts once.
        QTest::newRow("on the day of a visit") << "NEAR-1" << 1 << true << QStringList{};
        QTest::newRow("over the year") << "FAR.2" << 0 << true << QStringList{kFarYear};
        QTest::newRow("a tenant's vehicle") << "ten3" << 0 << true << QStringList{kTenant};
        // Seeded without settings, which the tests treat like limits of 0: no limit notice even
        // for the plate that is over the week.
        QTest::newRow("limits of 0") << "NEAR 1" << 0 << false << QStringList{};
        QTest::newRow("a tenant's vehicle without limits")
            << "TEN 3" << 0 << false << QStringList{kTenant};
        QTest::newRow("nothing applies") << "NEW 9" << 0 << true << QStringList{};
        // Leaving an empty box shows no notice and opens no message box.
        QTest::newRow("no plate") << "" << 0 << true << QStringList{};
    }
    void addVisitorNotice()
    {
        QFETCH(QString, plate);
        QFETCH(int, daysBack);
        QFETCH(bool, limits);
        QFETCH(QStringList, lines);
        sk::test::TestEnv env;
        seed(env, kAsOf, limits);
        AddDialog add;
        QVERIFY(add.open());
        add.setDate(kAsOf.addDays(-daysBack));
        add.typePlate(plate);
        QCOMPARE(shownLines(add.notice), lines);
        if (!lines.isEmpty())
            QCOMPARE(add.notice->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        // The notice takes the place of a message box; no message may pop up in any row.
        QCOMPARE(MessageBox::shownMessages().size(), 0);
    }

    // Changing the plate clears the notice; another date counts again; the visit is still
    // added, notice or not.
    void noticeFollowsThePlateAndTheDate()
    {
        sk::test::TestEnv env;
        seed(env, kAsOf);
        AddDialog add;
        QVERIFY(add.open());
        add.setDate(kAsOf);
        add.typePlate("NEAR 1");
        QCOMPARE(shownLines(add.notice), QStringList{kNearWindow});
        add.plate->setFocus();
        // While the plate is being edited the notice is cleared, and it comes back only when focus
        // leaves the box.
        QTest::keyClick(add.plate, Qt::Key_Backspace);
        QCOMPARE(shownLines(add.notice), QStringList{});
        QTest::keyClick(add.plate, Qt::Key_1);
        QCOMPARE(shownLines(add.notice), QStringList{});
        QTest::keyClick(add.plate, Qt::Key_Tab);
        QCOMPARE(shownLines(add.notice), QStringList{kNearWindow});
        // June 13: the week June 7 to 13 holds only June 13, which is also the day being logged,
        // so the count is 1.
        add.setDate(kAsOf.addDays(-2));
        QCOMPARE(shownLines(add.notice), QStringList{});
        // June 18: the week June 12 to 18 holds June 13, June 14 and the logged June 18, which
        // makes 3.
        add.setDate(kAsOf.addDays(3));
        QCOMPARE(shownLines(add.notice),
                 QStringList{"Over the visitor limit: parked on 3 of the last 7 days (limit 2)."});

        // Add still accepts the dialog while the notice shows. The newest RowKey is the row it
        // just stored.
        sk::test::child<QPushButton>(&add.dialog, "cmdAdd")->click();
        QCOMPARE(add.dialog.result(), int(QDialog::Accepted));
        QCOMPARE(env.querySql("SELECT VisitorParkingDate, VisitorParkingVehPlateNo FROM "
                              "VisitorParking ORDER BY RowKey DESC LIMIT 1"),
                 QStringList{kAsOf.addDays(3).toString(Qt::ISODate) + "|NEAR 1"});
    }

    // A data file that cannot be read says so in the notice instead of saying nothing.
    void unreadableFileIsSaidInTheNotice()
    {
        SK_DATA_FILE_ONLY("the data file removed while the dialog is open");
        sk::test::TestEnv env;
        seed(env, kAsOf);
        AddDialog add;
        QVERIFY(add.open());
        // Removing the file under the open dialog makes the lookup fail when the plate box is
        // left. Only the fixed start of the notice is compared, because the rest is the database's
        // error text.
        QVERIFY(QFile::remove(env.databasePath()));
        add.typePlate("NEAR 1");
        const QStringList lines = shownLines(add.notice);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].startsWith("The visitor limits could not be checked: "),
                 qPrintable(lines[0]));
    }

    // The search's notice: as of today, logged visits only, every spelling counted, the
    // limits only (the tenant's notice is the search's own label).
    void searchNotice_data()
    {
        QTest::addColumn<QString>("plate");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("found");
        QTest::newRow("at the limit") << "NEAR 1" << QStringList{} << true;
        QTest::newRow("over the year") << "FAR 2" << QStringList{kFarYear} << true;
        QTest::newRow("another spelling, no visit of its own")
            << "FAR-2" << QStringList{kFarYear} << false;
        QTest::newRow("a tenant's") << "TEN 3" << QStringList{} << false;
    }
    void searchNotice()
    {
        QFETCH(QString, plate);
        QFETCH(QStringList, lines);
        QFETCH(bool, found);
        sk::test::TestEnv env;
        // Seeded relative to today because the search counts as of the current date.
        seed(env, QDate::currentDate());
        // A fifth day of FAR 2, and one tomorrow, not counted as of today.
        QCOMPARE(env.execSql(visits(QDate::currentDate(), {{-50, "FAR 2"}, {1, "FAR 2"}})),
                 QString());
        frmVisitorParkingSearch dialog;
        QVERIFY(dialog.load());
        QVERIFY(sk::test::showActive(&dialog));
        sk::test::child<QLineEdit>(&dialog, "txtVisitorParkingVehPlateNo")->setText(plate);
        sk::test::child<QPushButton>(&dialog, "cmdSearch")->click();
        auto* notice = sk::test::child<QLabel>(&dialog, "lblRuleNotice");
        QCOMPARE(shownLines(notice), lines);
        // `found` false means no row matched, so the search shows its no-match message. FAR-2
        // still gets the yearly notice because its spellings are counted together.
        QCOMPARE(MessageBox::shownMessages().isEmpty(), found);
        // The dialog lives on the stack here rather than through showVisitorSearch, so it is
        // unloaded by hand.
        dialog.unload();
    }

    void overLimitReport_data()
    {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QString>("message");
        // An empty message means the report itself is expected.
        QTest::newRow("no limits") << ""
                                   << "No visitor limits are set.";
        QTest::newRow("limits of 0") << "('VisitorMaxDaysInWindow', '0'), "
                                        "('VisitorMaxDaysPerYear', '0')"
                                     << "No visitor limits are set.";
        QTest::newRow("nobody over") << "('VisitorMaxDaysInWindow', '3'), "
                                        "('VisitorMaxDaysPerYear', '9')"
                                     << "No plate is over a visitor limit.";
        QTest::newRow("over") << "('VisitorMaxDaysInWindow', '1'), "
                                 "('VisitorMaxDaysPerYear', '3')"
                              << "";
    }
    void overLimitReport()
    {
        QFETCH(QString, settings);
        QFETCH(QString, message);
        sk::test::TestEnv env;
        seed(env, kAsOf, false);
        if (!settings.isEmpty())
            QCOMPARE(env.execSql("INSERT INTO BuildingSettings VALUES " + settings), QString());
        // A ticketed FAR 2 visit three days back: FAR 2 then has 1 day in the week and 5 in the
        // year. With limits 1 and 3, NEAR 1 (2 days in the week) and FAR 2 are both over; with 3
        // and 9, neither is.
        QCOMPARE(env.execSql(visits(kAsOf, {{-3, "FAR 2"}}, "Yes")), QString());
        sk::commands::showOverLimitReport(nullptr, kAsOf);
        const QList<MessageBox::Shown> shown = MessageBox::shownMessages();
        if (!message.isEmpty()) {
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown[0].text, message);
            QCOMPARE(shown[0].icon, MessageBox::Icon::Information);
            // A message box replaces the report; no preview may open.
            QVERIFY(openPreviews().isEmpty());
            return;
        }
        QCOMPARE(shown.size(), 0);
        QCOMPARE(openPreviews().size(), 1);
        sk::report::PreviewWindow* report = openPreviews()[0];
        QCOMPARE(report->windowTitle(), QStringLiteral("Visitor Parking Over-Limit Report"));
        const QString pdf = env.programFolder() + "/over.pdf";
        // The next save dialog answers with this path, so saving writes the PDF without a prompt.
        sk::FileDialog::queueAnswer(pdf);
        report->saveAsPdf();
        const QStringList pages = sk::test::pdfPages(pdf);
        QCOMPARE(pages.size(), 1);
        const QStringList lines = sk::test::squeezedLines(pages[0]);
        // At least the title, the as-of line, the headings, two plates and the page footer.
        QVERIFY2(lines.size() >= 6, qPrintable(lines.join(u'\n')));
        QCOMPARE(lines[0], QStringLiteral("Visitor Parking Over-Limit Report"));
        // No VisitorWindowDays row is inserted here, yet the window reads 7.
        QCOMPARE(lines[1], QStringLiteral("As of June 15, 2024. Limits: 1 day in any 7; 3 days in "
                                          "any 365."));
        const qsizetype headings =
            lines.indexOf(QStringLiteral("Plate No: Days in 7: Days in 365: Tickets: Suites "
                                         "Visited:"));
        QVERIFY2(headings > 0, qPrintable(lines.join(u'\n')));
        // NEAR 1: 2 days in the week; FAR 2: 1 in the week, 5 in the year, a ticket.
        QCOMPARE(lines.mid(headings + 1, 2), (QStringList{"NEAR 1 2 2 0 2A", "FAR 2 1 5 1 2A"}));
        QCOMPARE(lines.last(), QStringLiteral("Page 1 of 1"));
    }

    // Visitor, "Over-Limit Report", and the button Customize offers run the report.
    void menuAndToolbarRunTheReport()
    {
        sk::test::TestEnv env;
        // Seeded without limits, so each run ends in the same information message; two messages
        // show that both routes ran the report.
        seed(env, kAsOf, false);
        frmMain w;
        auto* item = w.findChild<QAction*>("mnuVisitorOverLimitReport");
        QVERIFY(item);
        QCOMPARE(item->text(), QStringLiteral("&Over-Limit Report"));
        // The report is not on the designed toolbar; it is only offered among the toolbar entries,
        // with its caption and an icon.
        QVERIFY(!frmMain::designedToolbarLayout().contains("OverLimitReport"));
        bool offered = false;
        for (const sk::ToolbarEntry& entry : w.toolbarEntries())
            offered |= entry.key == "OverLimitReport" && entry.caption == "Over-Limit Report" &&
                       !entry.icon.isNull();
        QVERIFY(offered);
        item->trigger();
        w.dispatchToolbarKey("OverLimitReport");
        const QList<MessageBox::Shown> shown = MessageBox::shownMessages();
        QCOMPARE(shown.size(), 2);
        for (const MessageBox::Shown& m : shown)
            QCOMPARE(m.text, QStringLiteral("No visitor limits are set."));
    }
};

QTEST_MAIN(TestVisitorRulesScreens)
#include "tst_visitorrules_screens.moc"
