// The statistics window: its table and charts follow the period and agree with the counts
// done straight with SQLite; it is saved as a picture or a document; it is worked by keys.
#include "PdfText.h"
#include "TestEnv.h"
#include "TestFiles.h"
#include "TestSql.h"

#include "app/frmMain.h"
#include "data/Database.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "visitors/VisitorCharts.h"
#include "visitors/frmVisitorStatistics.h"

#include <QAction>
#include <QClipboard>
#include <QDateEdit>
#include <QImage>
#include <QPdfWriter>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QtCharts/QAbstractBarSeries>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QChartView>
#include <QtCharts/QHorizontalBarSeries>
#include <QtCharts/QLegend>
#include <QtCharts/QStackedBarSeries>

namespace db = sk::db;
namespace charts = sk::visitors::charts;

using namespace Qt::StringLiterals;

namespace {

QString visit(const char* date, const char* time, const char* suite, const char* plate,
              bool ticket = false)
{
    return QStringLiteral("INSERT INTO VisitorParking (VisitorParkingDate, VisitorParkingTime, "
                          "TenantSuiteNo, VisitorParkingVehPlateNo, VisitorCitationIssued) "
                          "VALUES ('%1', '%2', '%3', '%4', '%5');")
        .arg(QLatin1String(date), QLatin1String(time), QLatin1String(suite), QLatin1String(plate),
             ticket ? QStringLiteral("Yes") : QStringLiteral("No"));
}

// Visits on the period's first and last day and just outside it, one plate three times on
// one day under two spellings, eleven suites so that one falls out of the ten.
QString seed()
{
    // The six edge visits: February 29 and April 1 fall just outside March. March 1 has three
    // visits to suite 100, two of them ticketed, under the plates "ABC 123" and "abc-123". The
    // single visit on March 31 at 23:00 sits in the last hour of the last day.
    QString sql = visit("2024-02-29", "12:00:00", "OUT", "OUT 1") +
                  visit("2024-03-01", "08:00:00", "100", "ABC 123", true) +
                  visit("2024-03-01", "08:30:00", "100", "abc-123") +
                  visit("2024-03-01", "17:59:59", "100", "ABC 123", true) +
                  visit("2024-03-31", "23:00:00", "200", "LAST 1") +
                  visit("2024-04-01", "00:00:00", "OUT", "OUT 2");
    // Suite n gets n visits, all on March 12 at 13:00 with plate Pn. Suite numbers are padded to
    // two digits, so 1 becomes S01 and 11 becomes S11. S01 to S11 add 1+2+...+11 = 66 visits and
    // 11 plates. With the four March edge visits that makes the 70 in the March row.
    for (int suite = 1; suite <= 11; ++suite)
        for (int n = 0; n < suite; ++n)
            sql += visit("2024-03-12", "13:00:00",
                         qPrintable(QStringLiteral("S%1").arg(suite, 2, 10, QLatin1Char('0'))),
                         qPrintable(QStringLiteral("P%1").arg(suite)));
    return sql;
}

// Folds a flat list into (measure, value) pairs, two items at a time. An odd trailing item is
// dropped because the loop needs i+1 in range. For example, {"Visits","3","Tickets issued","2"}
// gives two pairs, the form summaryRows is compared against.
QList<QPair<QString, QString>> pairs(const QStringList& flat)
{
    QList<QPair<QString, QString>> rows;
    for (qsizetype i = 0; i + 1 < flat.size(); i += 2)
        rows.append({flat[i], flat[i + 1]});
    return rows;
}

// Looks the QChartView up by object name and hands back its chart, or null when no such view
// exists, so callers can QVERIFY the result before using it.
QChart* chartOf(QWidget* form, const char* name)
{
    auto* view = sk::test::child<QChartView>(form, QString::fromLatin1(name));
    return view ? view->chart() : nullptr;
}

// Returns the labels of the first bar category axis among the chart's axes, or an empty list when
// the chart has none. The tests compare bar order through these labels.
QStringList categories(QChart* chart)
{
    for (QAbstractAxis* axis : chart->axes())
        if (auto* names = qobject_cast<QBarCategoryAxis*>(axis))
            return names->categories();
    return {};
}

// Adds up every value of a bar set. The sets hold whole visit counts, so the tests can cast the
// total to qint64 and compare it with SQLite's count(*).
qreal sum(const QBarSet* set)
{
    qreal total = 0;
    for (int i = 0; i < set->count(); ++i)
        total += set->at(i);
    return total;
}

// Runs count(*) over VisitorParking with the given WHERE clause and reads the first value
// returned. This gives the reference numbers that the form's table and chart totals are checked
// against.
qint64 directCount(const sk::test::TestEnv& env, const QString& where)
{
    return env.querySql(QStringLiteral("SELECT count(*) FROM VisitorParking WHERE ") + where)
        .value(0)
        .toLongLong();
}

} // namespace

// Each test builds its own TestEnv and empty database, seeds it where the figures matter, and
// drives a frmVisitorStatistics directly or through the main window.
class TestStatisticsScreen : public QObject {
    Q_OBJECT

private slots:
    // Runs after every test function, so a connection opened by one test's form is closed before
    // the next test installs its own database.
    void cleanup() { db::CloseDatabase(); }

    // The table as the operator reads it, against the counts done straight with SQLite.
    void summaryTable_data()
    {
        // Each row gives a period, whether a window limit is stored, and the expected table as
        // alternating measure and value. summaryTable also checks expected[1] (visits) and
        // expected[5] (tickets) against SQLite.
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<bool>("limits");
        QTest::addColumn<QStringList>("expected"); // measure, value, ...
        // March holds the 66 suite visits, three on March 1 and one on March 31, which makes 70.
        // The 13 plates are the eleven Pn, LAST 1 and ABC 123; abc-123 is counted as that same
        // plate, or there would be 14. March 12 with 66 visits is the busiest day, and 13:00 the
        // busiest hour.
        QTest::newRow("March, both edges in")
            << QDate(2024, 3, 1) << QDate(2024, 3, 31) << false
            << QStringList{"Visits",           "70",
                           "Different plates", "13",
                           "Tickets issued",   "2",
                           "Busiest day",      "March 12, 2024 (66)",
                           "Busiest hour",     "13:00 to 14:00"};
        // With a limit stored the table gains a sixth row, Plates over a limit. March 1 alone has
        // three visits of one plate. Two of them fall between 08:00 and 09:00 against one at
        // 17:59:59, which picks the busiest hour.
        QTest::newRow("the first day alone, limits set")
            << QDate(2024, 3, 1) << QDate(2024, 3, 1) << true
            << QStringList{"Visits",
                           "3",
                           "Different plates",
                           "1",
                           "Tickets issued",
                           "2",
                           "Busiest day",
                           "March 1, 2024 (3)",
                           "Busiest hour",
                           "08:00 to 09:00",
                           "Plates over a limit",
                           "0"};
        // The lone 23:00 visit shows the hour band running to 00:00. The April 1 visit at midnight
        // stays outside the period.
        QTest::newRow("the last day alone, at midnight's end")
            << QDate(2024, 3, 31) << QDate(2024, 3, 31) << false
            << QStringList{"Visits",           "1",
                           "Different plates", "1",
                           "Tickets issued",   "0",
                           "Busiest day",      "March 31, 2024 (1)",
                           "Busiest hour",     "23:00 to 00:00"};
        // March 2 to 11 holds no visits, so the counts read 0 and the busiest day and hour read No
        // visits instead of a date or band.
        QTest::newRow("empty period, limits set")
            << QDate(2024, 3, 2) << QDate(2024, 3, 11) << true
            << QStringList{"Visits",         "0",         "Different plates",    "0",
                           "Tickets issued", "0",         "Busiest day",         "No visits",
                           "Busiest hour",   "No visits", "Plates over a limit", "0"};
        // Every plate here visits on one day only, so none goes past the three-day window limit,
        // even P11 with eleven visits.
        QTest::newRow("the suites' day, limits set")
            << QDate(2024, 3, 12) << QDate(2024, 3, 12) << true
            << QStringList{"Visits",
                           "66",
                           "Different plates",
                           "11",
                           "Tickets issued",
                           "0",
                           "Busiest day",
                           "March 12, 2024 (66)",
                           "Busiest hour",
                           "13:00 to 14:00",
                           "Plates over a limit",
                           "0"};
    }

    void summaryTable()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(bool, limits);
        QFETCH(QStringList, expected);
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        QCOMPARE(env.execSql(seed()), QString());
        // The limits column stores a window limit of 3 days, which is what makes the form add the
        // Plates over a limit row.
        if (limits)
            QCOMPARE(env.execSql(QStringLiteral("INSERT INTO BuildingSettings VALUES "
                                                "('VisitorMaxDaysInWindow', '3')")),
                     QString());
        // The values above are what SQLite itself counts.
        const QString period = QStringLiteral("VisitorParkingDate BETWEEN '%1' AND '%2'")
                                   .arg(from.toString(Qt::ISODate), to.toString(Qt::ISODate));
        // If the seed and the expected values drift apart, these two checks fail first, before the
        // form's own output is compared.
        QCOMPARE(QString::number(directCount(env, period)), expected[1]);
        QCOMPARE(QString::number(directCount(
                     env, period + QStringLiteral(" AND VisitorCitationIssued = 'Yes'"))),
                 expected[5]);

        // load must succeed before setPeriod. The figures are then read through summaryRows, and
        // the widget's two column headers are checked on the table itself.
        frmVisitorStatistics form;
        QVERIFY(form.load());
        form.setPeriod(from, to);
        QCOMPARE(form.summaryRows(), pairs(expected));
        auto* table = sk::test::child<QTableWidget>(&form, "tblSummary");
        QCOMPARE(table->columnCount(), 2);
        QCOMPARE(table->horizontalHeaderItem(0)->text(), QStringLiteral("Measure"));
        QCOMPARE(table->horizontalHeaderItem(1)->text(), QStringLiteral("Value"));
    }

    // A plate over a limit shows in the table; taking the limit away takes the row away.
    void overLimitRowFollowsTheSettings()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        // A window limit of 0 together with a yearly limit of one day. Any plate seen on two days
        // in the year is then over a limit.
        QCOMPARE(env.execSql(seed() + QStringLiteral("INSERT INTO BuildingSettings VALUES "
                                                     "('VisitorMaxDaysInWindow', '0'), "
                                                     "('VisitorMaxDaysPerYear', '1')")),
                 QString());
        frmVisitorStatistics form;
        QVERIFY(form.load());
        form.setPeriod(QDate(2024, 3, 1), QDate(2024, 3, 31));
        // Six rows because settings exist; the over-limit count is always the last row.
        QCOMPARE(form.summaryRows().size(), 6);
        // Every plate has a single day: none is over one day a year.
        QCOMPARE(form.summaryRows().last(), (QPair<QString, QString>("Plates over a limit", "0")));
        // Adds a second day for ABC 123, spelled "abc 123", which puts it over one day a year. The
        // count rising to 1 shows this third spelling joins the other two.
        QCOMPARE(env.execSql(visit("2024-03-20", "10:00:00", "100", "abc 123")), QString());
        // The same period is set again, so the figures are read anew after the insert.
        form.setPeriod(QDate(2024, 3, 1), QDate(2024, 3, 31));
        QCOMPARE(form.summaryRows().last(), (QPair<QString, QString>("Plates over a limit", "1")));
        // With no settings rows left, the sixth row is gone and five remain.
        QCOMPARE(env.execSql(QStringLiteral("DELETE FROM BuildingSettings")), QString());
        form.setPeriod(QDate(2024, 3, 1), QDate(2024, 3, 31));
        QCOMPARE(form.summaryRows().size(), 5);
    }

    // Each chart holds the series the figures give, against SQLite's counts.
    void chartsHoldTheirSeries()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        QCOMPARE(env.execSql(seed()), QString());
        frmVisitorStatistics form;
        QVERIFY(form.load());
        form.setPeriod(QDate(2024, 3, 1), QDate(2024, 3, 31));
        const QString march = QStringLiteral("VisitorParkingDate BETWEEN '2024-03-01' AND "
                                             "'2024-03-31'");

        // Per day for a month: a bar a day, tickets stacked within the visits.
        QChart* overTime = chartOf(&form, "chtOverTime");
        QVERIFY(overTime);
        QCOMPARE(overTime->series().size(), 1);
        // One stacked series. Tickets come first and other visits second, so the two sets together
        // add up to all visits on each day.
        auto* stacked = qobject_cast<QStackedBarSeries*>(overTime->series().first());
        QVERIFY(stacked);
        QCOMPARE(stacked->count(), 2);
        QCOMPARE(stacked->barSets()[0]->label(), charts::kTickets);
        QCOMPARE(stacked->barSets()[1]->label(), charts::kOtherVisits);
        // There are 31 bars, one per March day, including the days without visits. Index 0 is
        // March 1 and index 30 is March 31.
        QCOMPARE(stacked->barSets()[0]->count(), 31);
        QCOMPARE(categories(overTime).size(), 31);
        QCOMPARE(categories(overTime).first(), QStringLiteral("Mar 1"));
        QCOMPARE(qint64(sum(stacked->barSets()[0])),
                 directCount(env, march + QStringLiteral(" AND VisitorCitationIssued = 'Yes'")));
        QCOMPARE(qint64(sum(stacked->barSets()[0]) + sum(stacked->barSets()[1])),
                 directCount(env, march));
        QCOMPARE(stacked->barSets()[0]->at(0), 2.0);  // March 1: two tickets
        QCOMPARE(stacked->barSets()[1]->at(0), 1.0);  // and one visit without
        QCOMPARE(stacked->barSets()[1]->at(30), 1.0); // March 31
        QCOMPARE(overTime->title(), QStringLiteral("Visits per day"));

        // Weekday by quarter of the day: 4 sets of 7 weekdays.
        QChart* week = chartOf(&form, "chtWeekdayHour");
        // One grouped series with four sets, one per quarter of the day, and seven weekday values
        // each. Per the comments below, set 1 covers 6 to 12, set 2 covers 12 to 18, and set 3
        // holds 23:00.
        auto* grouped = qobject_cast<QBarSeries*>(week->series().value(0));
        QVERIFY(grouped);
        QCOMPARE(grouped->count(), 4);
        qreal total = 0;
        for (QBarSet* set : grouped->barSets()) {
            QCOMPARE(set->count(), 7);
            total += sum(set);
        }
        QCOMPARE(qint64(total), directCount(env, march));
        QCOMPARE(categories(week).size(), 7);
        // March 1, 2024 is a Friday: two visits from 6 to 12, one from 12 to 18.
        QCOMPARE(grouped->barSets()[1]->at(4), 2.0);
        QCOMPARE(grouped->barSets()[2]->at(4), 1.0);
        // Tuesday March 12: the suites' 66 visits at 13:00.
        QCOMPARE(grouped->barSets()[2]->at(1), 66.0);
        QCOMPARE(grouped->barSets()[3]->at(6), 1.0); // Sunday March 31, 23:00

        // The ten suites: S11 down to S02, the most visited at the top (last category).
        QChart* suites = chartOf(&form, "chtSuites");
        auto* suiteBars = qobject_cast<QHorizontalBarSeries*>(suites->series().value(0));
        QVERIFY(suiteBars);
        QCOMPARE(suiteBars->count(), 1);
        QStringList expectedSuites;
        // SQLite's ten busiest suites, ties broken by suite text, are prepended so the list runs
        // from least to most. This matches the chart drawing its last category at the top. Traced:
        // S11 down to S04 have 11 to 4 visits, then 100 and S03 with 3 each, with "100" sorting
        // first. After reversal S03 is first and 100 second. S02, 200 and S01 fall out.
        for (const QString& row :
             env.querySql(QStringLiteral("SELECT TenantSuiteNo FROM VisitorParking WHERE ") +
                          march + QStringLiteral(" GROUP BY 1 ORDER BY count(*) DESC, 1 LIMIT 10")))
            expectedSuites.prepend(row);
        QCOMPARE(categories(suites), expectedSuites);
        QCOMPARE(expectedSuites.last(), QStringLiteral("S11"));
        // S11 to S04, then the two with three visits in their order: 100, S03. S02 is out.
        QCOMPARE(expectedSuites.first(), QStringLiteral("S03"));
        QCOMPARE(expectedSuites.value(1), QStringLiteral("100"));
        // The last bar is S11 with 11 visits, and the first is S03 with 3.
        QCOMPARE(suiteBars->barSets()[0]->at(9), 11.0);
        QCOMPARE(suiteBars->barSets()[0]->at(0), 3.0);
        // The ten plates: P11 first with eleven visits, ABC 123 with three under two spellings.
        QChart* plates = chartOf(&form, "chtPlates");
        auto* plateBars = qobject_cast<QHorizontalBarSeries*>(plates->series().value(0));
        QVERIFY(plateBars);
        // P11 has eleven visits and comes last, at the top. ABC 123 gathers both March 1 spellings
        // into three visits.
        QCOMPARE(categories(plates).last(), QStringLiteral("P11"));
        QCOMPARE(plateBars->barSets()[0]->at(9), 11.0);
        QVERIFY(categories(plates).contains(QStringLiteral("ABC 123")));
        QCOMPARE(plateBars->barSets()[0]->at(categories(plates).indexOf(QStringLiteral("ABC 123"))),
                 3.0);
    }

    // Changing either date redraws everything at once.
    void periodChangeFollowsAtOnce()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        QCOMPARE(env.execSql(seed()), QString());
        frmVisitorStatistics form;
        QVERIFY(form.load());
        form.setPeriod(QDate(2024, 3, 1), QDate(2024, 3, 31));
        auto* to = sk::test::child<QDateEdit>(&form, "dtpTo");
        auto* from = sk::test::child<QDateEdit>(&form, "dtpFrom");
        // Changing only dtpTo narrows the period to March 1. The table and the day chart follow
        // without any other call: 3 visits and a single category.
        to->setDate(QDate(2024, 3, 1));
        QCOMPARE(form.summaryRows().first().second, QStringLiteral("3"));
        QCOMPARE(categories(chartOf(&form, "chtOverTime")).size(), 1);
        // Moving the start back to February 29 brings in the OUT 1 visit, giving 4. The figures'
        // own from date follows the box.
        from->setDate(QDate(2024, 2, 29));
        QCOMPARE(form.summaryRows().first().second, QStringLiteral("4"));
        QCOMPARE(form.statistics().figures().from, QDate(2024, 2, 29));
    }

    // The default period: the twelve months up to today.
    void defaultPeriod()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        frmVisitorStatistics form;
        QVERIFY(form.load());
        const QDate today = QDate::currentDate();
        QCOMPARE(sk::test::child<QDateEdit>(&form, "dtpTo")->date(), today);
        // The start is one year back plus a day, so the period is exactly one year counted
        // inclusively and ends today.
        QCOMPARE(sk::test::child<QDateEdit>(&form, "dtpFrom")->date(),
                 today.addYears(-1).addDays(1));
        QCOMPARE(form.windowTitle(), QStringLiteral("Visitor Statistics"));
    }

    void save_data()
    {
        // typed is the name answered to the file chooser, written is the file expected on disk,
        // and magic holds the bytes that file must begin with.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QByteArray>("magic");
        QTest::newRow("png") << "stats.png"
                             << "stats.png" << QByteArray("\x89PNG");
        // The extension is matched regardless of case: stats.PDF is written as typed and as a PDF.
        QTest::newRow("pdf, upper case") << "stats.PDF"
                                         << "stats.PDF" << QByteArray("%PDF");
        // A name without .png or .pdf gets .png appended, even when it already has another
        // extension (stats.txt becomes stats.txt.png).
        QTest::newRow("no extension") << "stats"
                                      << "stats.png" << QByteArray("\x89PNG");
        QTest::newRow("another extension") << "stats.txt"
                                           << "stats.txt.png" << QByteArray("\x89PNG");
    }

    void save()
    {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        QFETCH(QByteArray, magic);
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        QCOMPARE(env.execSql(seed()), QString());
        frmVisitorStatistics form;
        QVERIFY(form.load());
        form.setPeriod(QDate(2024, 3, 1), QDate(2024, 3, 31));
        // The form gets a fixed size and is shown active so its widgets are laid out and painted
        // before saving.
        form.resize(1200, 800);
        QVERIFY(sk::test::showActive(&form));
        const QString folder = env.programFolder();
        // queueAnswer supplies the next file dialog's answer, so the click on cmdSave saves
        // without a real chooser appearing.
        sk::FileDialog::queueAnswer(folder + u'/' + typed);
        QTest::mouseClick(sk::test::child<QPushButton>(&form, "cmdSave"), Qt::LeftButton);
        // Exactly one dialog opened, offering only png and pdf, and no message box means no
        // failure was reported.
        QCOMPARE(sk::FileDialog::shownDialogs().size(), 1);
        QCOMPARE(sk::FileDialog::shownDialogs().first().filterPattern,
                 QStringLiteral("*.png *.pdf"));
        QVERIFY(sk::MessageBox::shownMessages().isEmpty());
        const QByteArray bytes = sk::test::readFile(folder + u'/' + written);
        QVERIFY2(bytes.startsWith(magic), qPrintable(written));
        // For a PDF, the text pdfPages extracts must hold the table, the chart title, and every
        // hour band and ticket legend name.
        if (magic.startsWith("%PDF")) {
            const QString text = sk::test::pdfPages(folder + u'/' + written).join(u'\n');
            QVERIFY2(text.contains(QLatin1String("Busiest day")), qPrintable(text));
            QVERIFY(text.contains(QLatin1String("Visits per day")));
            // Every legend entry, not only each legend's first.
            const QStringList legends = sk::visitors::charts::hourBandNames()
                                        << sk::visitors::charts::kTickets
                                        << sk::visitors::charts::kOtherVisits;
            for (const QString& entry : legends)
                QVERIFY2(text.contains(entry), qPrintable(entry + QLatin1Char('\n') + text));
        } else {
            // Dividing the image size by its device pixel ratio gives logical pixels, which must
            // equal fraPage. So the picture is that frame alone, without the buttons outside it.
            const QImage image = QImage::fromData(bytes, "PNG");
            // The whole page: the period, the table and the charts, buttons apart.
            QCOMPARE(image.size() / image.devicePixelRatio(),
                     sk::test::child<QWidget>(&form, "fraPage")->size());
        }
    }

    // The document shows every legend entry's marker where the screen shows it: a chart's
    // legend drawn through the view's own painting kept only its first entry's text.
    void pdfDrawsEveryLegendMarker()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        QCOMPARE(env.execSql(seed()), QString());
        frmVisitorStatistics form;
        QVERIFY(form.load());
        // A whole-year period includes every seeded visit, so all legend sets have bars and
        // entries.
        form.setPeriod(QDate(2024, 1, 1), QDate(2024, 12, 31));
        form.resize(1200, 800);
        QVERIFY(sk::test::showActive(&form));
        const QString pdf = env.programFolder() + u"/stats.pdf"_s;
        QVERIFY(form.saveTo(pdf));
        const QString stem = env.programFolder() + u"/page"_s;
        constexpr int dpi = 144;
        // The external pdftoppm tool must be on the path. It renders the single page to stem.png
        // at 144 dpi, and a nonzero exit fails the test.
        QCOMPARE(QProcess::execute(u"pdftoppm"_s, {u"-png"_s, u"-r"_s, QString::number(dpi),
                                                   u"-singlefile"_s, pdf, stem}),
                 0);
        const QImage page(stem + u".png"_s);
        QVERIFY(!page.isNull());
        // Where the page lands: the writer's resolution fits it to the paper's printable area.
        auto* frame = sk::test::child<QWidget>(&form, "fraPage");
        // A probe writer set up in landscape gives the same printable area, in inches, that the
        // save uses to place the page.
        QPdfWriter writer(env.programFolder() + u"/probe.pdf"_s);
        writer.setPageOrientation(QPageLayout::Landscape);
        const QRectF inches = writer.pageLayout().paintRect(QPageLayout::Inch);
        // The dots per inch needed to fit both the frame's width and its height into the printable
        // area, rounded up. For example, a frame 1200 wide on 10 printable inches needs 120; the
        // larger of the width and height needs is kept.
        const qreal resolution =
            std::ceil(std::max(frame->width() / inches.width(), frame->height() / inches.height()));
        // Maps a rectangle in frame pixels onto the rendered image. The printable margin is scaled
        // to dpi, then the rectangle is scaled by dpi/resolution. At resolution 120, a point 100
        // from the frame's left lands 120 pixels right of the margin.
        const auto toPixels = [&](const QRectF& r) {
            const qreal f = dpi / resolution;
            return QRectF(inches.left() * dpi + r.left() * f, inches.top() * dpi + r.top() * f,
                          r.width() * f, r.height() * f)
                .toAlignedRect();
        };
        for (const char* name : {"chtOverTime", "chtWeekdayHour"}) {
            auto* view = sk::test::child<QChartView>(&form, name);
            QLegend* legend = view->chart()->legend();
            // The legend's scene rectangle is mapped into the view, shifted into frame
            // coordinates, and then mapped onto the page image.
            const QPolygon onView = view->mapFromScene(legend->sceneBoundingRect());
            const QRect area =
                toPixels(QRectF(onView.boundingRect().translated(view->mapTo(frame, QPoint()))));
            const auto* series =
                qobject_cast<QAbstractBarSeries*>(view->chart()->series().value(0));
            QVERIFY(series);
            for (QBarSet* set : series->barSets()) {
                // Counts pixels inside the legend area, clamped to the image, that lie within 24
                // of the set's colour on every channel.
                int alike = 0;
                for (int y = std::max(0, area.top());
                     y <= std::min(page.height() - 1, area.bottom()); ++y)
                    for (int x = std::max(0, area.left());
                         x <= std::min(page.width() - 1, area.right()); ++x) {
                        const QColor c = page.pixelColor(x, y);
                        const QColor want = set->color();
                        alike += std::abs(c.red() - want.red()) < 24 &&
                                 std::abs(c.green() - want.green()) < 24 &&
                                 std::abs(c.blue() - want.blue()) < 24;
                    }
                // At least 20 matching pixels means this set's marker was drawn in the legend; the
                // message names the chart, the set and the count.
                QVERIFY2(alike >= 20, qPrintable(QStringLiteral("%1, %2: %3 pixels")
                                                     .arg(QLatin1String(name), set->label())
                                                     .arg(alike)));
            }
        }
    }

    // A file that cannot be written is told, not reported as saved.
    void saveFailureIsTold()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        frmVisitorStatistics form;
        QVERIFY(form.load());
        // A folder that does not exist, tried for both formats. The shown messages are cleared
        // before each attempt, so each count covers one save.
        for (const char* name : {"/no such folder/stats.png", "/no such folder/stats.pdf"}) {
            sk::MessageBox::clearShown();
            QVERIFY(!form.saveTo(QString::fromLatin1(name)));
            // Exactly one message with the fixed opening, and no file left behind.
            QCOMPARE(sk::MessageBox::shownMessages().size(), 1);
            QVERIFY(sk::MessageBox::shownMessages().first().text.startsWith(
                QLatin1String("The statistics could not be saved as ")));
            QVERIFY(!QFile::exists(QString::fromLatin1(name)));
        }
    }

    // Keyboard only: Tab goes through the period, the table and the buttons, never into a
    // chart; Esc closes.
    void keyboardOnly()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        frmVisitorStatistics form;
        QVERIFY(form.load());
        QVERIFY(sk::test::showActive(&form));
        auto focusName = [] {
            QWidget* focus = QApplication::focusWidget();
            // A date edit's inner line edit carries the focus for it.
            while (focus && focus->objectName().isEmpty())
                focus = focus->parentWidget();
            return focus ? focus->objectName() : QStringLiteral("<none>");
        };
        QCOMPARE(focusName(), QStringLiteral("dtpFrom"));
        QStringList order;
        // Five Tabs make one full round: four stops and back to dtpFrom. The chart views never
        // take focus.
        for (int i = 0; i < 5; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            order.append(focusName());
        }
        QCOMPARE(order, (QStringList{"dtpTo", "tblSummary", "cmdSave", "cmdClose", "dtpFrom"}));
        // Back again with Shift+Tab, out of a date box too.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focusName(), QStringLiteral("cmdClose"));
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focusName(), QStringLiteral("dtpTo"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focusName(), QStringLiteral("dtpFrom"));
        // Within a date box the arrow keys change it, and the figures follow.
        auto* from = sk::test::child<QDateEdit>(&form, "dtpFrom");
        const QDate before = from->date();
        // Up on the focused start box changes its date, and the figures take the new start at
        // once.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QVERIFY(from->date() != before);
        QCOMPARE(form.statistics().figures().from, from->date());
        // Enter in a date box or the table presses nothing; on the focused Save it opens the
        // file chooser.
        for (const char* name : {"dtpFrom", "dtpTo", "tblSummary"}) {
            sk::test::child<QWidget>(&form, name)->setFocus();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
            QVERIFY(form.isVisible());
        }
        QCOMPARE(sk::FileDialog::shownDialogs().size(), 0);
        sk::test::child<QPushButton>(&form, "cmdSave")->setFocus();
        // Return on the focused Save opens exactly one chooser.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(sk::FileDialog::shownDialogs().size(), 1);
        // Ctrl+C in the table copies the row, measure and value.
        auto* table = sk::test::child<QTableWidget>(&form, "tblSummary");
        table->setFocus();
        // Row 2 is Tickets issued. Ctrl+C copies the row as measure, a tab, then value.
        table->setCurrentCell(2, 0);
        QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("Tickets issued\t") + form.summaryRows().value(2).second);
        // Escape hides the form.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!form.isVisible());
    }

    // Visitor, Statistics... opens the window.
    void menuOpensTheWindow()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        frmMain main;
        QStringList seen;
        // Intercepts each modal dialog, records the statistics form's first measure, and rejects
        // it, so the window opens and closes without a user.
        env.onModal([&](QDialog* d) {
            if (auto* form = qobject_cast<frmVisitorStatistics*>(d))
                seen.append(form->summaryRows().value(0).first);
            return int(QDialog::Rejected);
        });
        main.findChild<QAction*>("mnuVisitorStatistics")->trigger();
        // Exactly one modal, titled Visitor Statistics, with its table already filled when shown.
        QCOMPARE(env.modalTitles(), QStringList{"Visitor Statistics"});
        QCOMPARE(seen, QStringList{"Visits"});
    }
};

// Creates the application the widgets need and runs each private slot in turn, with cleanup after
// each.
QTEST_MAIN(TestStatisticsScreen)
#include "tst_statisticsscreen.moc"
