/*
 * Tests the visitor parking search dialog that sk::commands::showVisitorSearch opens: its designed
 * layout, searching and date ordering, ticket marking, the no-match and empty-plate messages, the
 * tenant notice, a 40,000-row search, read failures while scrolling, a missing data file, keys and
 * closing, export, printing with the lifetime of the preview, and the three ways to open it. Most
 * tests seed a fresh database, register a script with env.onModal that drives the dialog while it
 * is modal, and then call showVisitorSearch; modalTitles records which dialogs opened. The helpers
 * find widgets by object name and read the grid's model as text and marks. Cleanup closes the
 * database and the previews and deletes deferred objects, so nothing carries into the next test.
 */
#include "PdfText.h"
#include "TestEnv.h"
#include "TestFiles.h"
#include "VisitorTestData.h"

#include "app/frmMain.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "platform/ReportPreview.h"
#include "platform/TextFormat.h"
#include "visitors/VisitorCommands.h"

#include <QElapsedTimer>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolBar>

using sk::MessageBox;
using sk::test::Visit;
namespace db = sk::db;

namespace {
const QString kTitle = QStringLiteral("Visitor Parking Search");
// The dialog's text exactly, including the CR LF in the middle.
const QString kNoMatch =
    QStringLiteral("We did not find any matching records, \r\nplease try again");

QLineEdit* plateBox(QDialog* d)
{
    return sk::test::child<QLineEdit>(d, "txtVisitorParkingVehPlateNo");
}
QPushButton* button(QDialog* d, const char* name)
{
    return sk::test::child<QPushButton>(d, name);
}
QTableView* grid(QDialog* d)
{
    return sk::test::child<QTableView>(d, "msgVisitorParkingSearch");
}
QLabel* notice(QDialog* d)
{
    // The search's own tenant label, which is not the rule notice the visitor rules tests read.
    return sk::test::child<QLabel>(d, "lblTenantRecord");
}

// setText sends no key events, so leaving the box and its conversion to capitals do not happen
// here; tests that check capitals type the keys instead.
void search(QDialog* d, const QString& plate)
{
    plateBox(d)->setText(plate);
    button(d, "cmdSearch")->click();
}

// One display string per column of the given row; an empty cell gives an empty string.
QStringList rowTexts(QDialog* d, int row)
{
    QStringList texts;
    const QAbstractItemModel* m = grid(d)->model();
    for (int column = 0; column < m->columnCount(); ++column)
        texts.append(m->index(row, column).data().toString());
    return texts;
}

// A cell counts as marked only when it is both red and bold. A cell with only one of the two logs
// a warning and returns false, so half-marked cells show up in the test output.
bool marked(const QAbstractItemModel* m, int row, int column)
{
    const QModelIndex index = m->index(row, column);
    const QVariant background = index.data(Qt::BackgroundRole);
    const QVariant font = index.data(Qt::FontRole);
    const bool red =
        background.isValid() && background.value<QBrush>().color() == QColor(255, 0, 0);
    const bool bold = font.isValid() && font.value<QFont>().bold();
    if (red != bold)
        qWarning("row %d column %d: red %d but bold %d", row, column, red, bold);
    return red && bold;
}

// Cells marked in the whole grid, as "row:column".
QStringList markedCells(QDialog* d)
{
    QStringList cells;
    const QAbstractItemModel* m = grid(d)->model();
    for (int row = 0; row < m->rowCount(); ++row)
        for (int column = 0; column < m->columnCount(); ++column)
            if (marked(m, row, column))
                cells.append(QStringLiteral("%1:%2").arg(row).arg(column));
    return cells;
}

// Rows can remain after a search (the design row, or rows emptied by a failed search), so "empty"
// means every cell is blank and none is marked, not that there are no rows.
bool gridIsEmpty(QDialog* d)
{
    const QAbstractItemModel* m = grid(d)->model();
    for (int row = 0; row < m->rowCount(); ++row)
        if (!rowTexts(d, row).join(QString()).isEmpty())
            return false;
    return markedCells(d).isEmpty();
}

// The grid's date format in the current locale, for example "January 10, 2004".
QString longDate(const QDate& date)
{
    return QLocale().toString(date, QStringLiteral("MMMM d, yyyy"));
}

// QVERIFY returns from the function it is in, so the inner lambda lets a failed check end the body
// early while the outer lambda still returns the dialog's result. If the dialog cannot be made
// active, the body never runs.
sk::test::TestEnv::ModalScript drive(std::function<void(QDialog*)> body)
{
    return [body](QDialog* d) {
        [&] {
            QVERIFY(sk::test::showActive(d));
            body(d);
        }();
        return d->result();
    };
}

// Only a visible preview with that object name counts, so a closed preview still waiting for
// deletion is not found.
sk::report::PreviewWindow* openPreview(const QString& name)
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* preview = qobject_cast<sk::report::PreviewWindow*>(w);
        if (preview && preview->objectName() == name && preview->isVisible())
            return preview;
    }
    return nullptr;
}

// The visits of the examples: three of ABC123 (stored out of date order, the second by
// date with a ticket) and one of XYZ9.
void storeExampleVisits()
{
    // Once sorted by date, the ticketed March 5 visit is the middle row; that is where the mark
    // "1:6" is expected.
    sk::test::storeVisits({
        {QDate(2004, 6, 1), QTime(16, 45), "7", "ABC123", "Red", "Ford", "No"},
        {QDate(2004, 1, 10), QTime(8, 5), "12B", "ABC123", "Red", "Ford", "No"},
        {QDate(2004, 3, 5), QTime(9, 30), "301", "ABC123", "Dark Blue", "Ford", "Yes"},
        {QDate(2003, 7, 4), QTime(12, 0), "5", "XYZ9", "White", "Honda Civic", "No"},
    });
}
} // namespace

class TestVisitorSearch : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        db::CloseDatabase();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<sk::report::PreviewWindow*>(w))
                w->close();
        // Previews closed during the test are deleted here, so they do not appear in the next
        // test's top-level widgets.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void loadsWithTheDesignedGrid()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        env.onModal(drive([&](QDialog* d) {
            QVERIFY(!notice(d)->isVisible());
            QVERIFY(!button(d, "cmdPrint")->isEnabled());
            QVERIFY(button(d, "cmdSearch")->isDefault());
            QCOMPARE(button(d, "cmdPrint")->text(), QStringLiteral("&Print"));
            QCOMPARE(sk::test::child<QGroupBox>(d, "Frame1")->title(),
                     QStringLiteral("Search Results"));
            QVERIFY(grid(d)->parent() && grid(d)->parentWidget()->objectName() == "Frame1");
            QCOMPARE(plateBox(d)->maxLength(), 10);
            QVERIFY(db::rsVisitor && db::rsVisitor->isOpen());

            const QAbstractItemModel* m = grid(d)->model();
            // The grid starts with one empty design row, so gridIsEmpty, not the row count, shows
            // that nothing is listed.
            QCOMPARE(m->rowCount(), 1); // one empty design row
            QVERIFY(gridIsEmpty(d));
            QStringList headers;
            for (int c = 0; c < m->columnCount(); ++c)
                headers.append(m->headerData(c, Qt::Horizontal).toString());
            QCOMPARE(headers, (QStringList{"Suite No", "Time", " Date", " Plate", " Color",
                                           " Model", " Ticket"}));
            // The blanks after each header set the column's width.
            const QStringList withBlanks{"Suite No      ",
                                         "Time                     ",
                                         " Date                        ",
                                         " Plate         ",
                                         " Color     ",
                                         " Model                          ",
                                         " Ticket"};
            const QFontMetrics metrics(d->font());
            QHeaderView* header = grid(d)->horizontalHeader();
            for (int c = 0; c < 7; ++c) {
                const int text = metrics.horizontalAdvance(withBlanks[c]);
                // Each column must be at least as wide as its padded header text and at most 20
                // pixels wider.
                QVERIFY2(header->sectionSize(c) >= text && header->sectionSize(c) <= text + 20,
                         qPrintable(withBlanks[c]));
            }
            // The grid shows every column without scrolling sideways.
            QVERIFY(grid(d)->viewport()->width() >= header->length());
        }));
        sk::commands::showVisitorSearch(nullptr);
        QCOMPARE(env.modalTitles(), QStringList{kTitle});
        QVERIFY(!db::dbConnection && !db::rsVisitor); // unloading closed the database
    }

    // Export writes exactly the visits in the grid, in its order, as stored; it is offered
    // only with results, as Print is.
    void exportWritesTheVisitsOfTheGrid()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        storeExampleVisits();
        // The same day as a visit before it, earlier in the day: the grid keeps the order of
        // the day, then of storing.
        sk::test::storeVisits({{QDate(2004, 3, 5), QTime(7, 0), "", "abc123", "", "", "No"}});
        const QString out = env.programFolder() + "/visits.csv";
        env.onModal(drive([&](QDialog* d) {
            QPushButton* exportButton = button(d, "cmdExport");
            QCOMPARE(exportButton->text(), QStringLiteral("&Export..."));
            QVERIFY(!exportButton->isEnabled());
            search(d, "ABC123");
            QVERIFY(exportButton->isEnabled());
            QStringList gridRows;
            for (int row = 0; row < grid(d)->model()->rowCount(); ++row)
                gridRows.append(rowTexts(d, row)[0] + ' ' + rowTexts(d, row)[3]);

            sk::FileDialog::queueAnswer(out);
            // Export is clicked with a path already queued, so the save dialog answers with it;
            // the offered name is built from the plate.
            exportButton->click();
            QCOMPARE(sk::FileDialog::shownDialogs().constLast().fileName,
                     QStringLiteral("Visits of ABC123.csv"));
            QCOMPARE(MessageBox::shownMessages().constLast().text,
                     QStringLiteral("4 visits were exported to visits.csv."));
            const QByteArray file = sk::test::readFile(out);
            // The export's first line is skipped, up to the first CR LF; the rows keep the stored
            // spelling ("abc123"), use ISO dates and times, and leave empty fields empty.
            QCOMPARE(file.mid(file.indexOf("\r\n") + 2),
                     QByteArray("2004-01-10,08:05:00,12B,ABC123,Red,Ford,No\r\n"
                                "2004-03-05,09:30:00,301,ABC123,Dark Blue,Ford,Yes\r\n"
                                "2004-03-05,07:00:00,,abc123,,,No\r\n"
                                "2004-06-01,16:45:00,7,ABC123,Red,Ford,No\r\n"));
            // The lowercase visit has no suite, which is why its grid text starts with a blank.
            QCOMPARE(gridRows, (QStringList{"12B ABC123", "301 ABC123", " abc123", "7 ABC123"}));
            // The grid still shows its rows after the export went through them.
            QCOMPARE(rowTexts(d, 3)[0], QStringLiteral("7"));

            // A search with no match disables Export and Print alike.
            search(d, "NOPE");
            QVERIFY(!exportButton->isEnabled());
            QVERIFY(!button(d, "cmdPrint")->isEnabled());
        }));
        sk::commands::showVisitorSearch(nullptr);
    }

    void threeVisitsInDateOrderThenOneWithoutAMark()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        storeExampleVisits();
        env.onModal(drive([&](QDialog* d) {
            QLineEdit* plate = plateBox(d);
            plate->setFocus();
            // Typed key by key so that leaving the box converts the text to capitals.
            QTest::keyClicks(plate, "abc123");
            QTest::keyClick(plate, Qt::Key_Tab); // leaving the box puts it in capitals
            QCOMPARE(plate->text(), QStringLiteral("ABC123"));
            button(d, "cmdSearch")->click();

            QCOMPARE(grid(d)->model()->rowCount(), 3);
            QCOMPARE(rowTexts(d, 0),
                     (QStringList{"12B", sk::defaultTimeText(QTime(8, 5)), longDate({2004, 1, 10}),
                                  "ABC123", "Red", "Ford", "No"}));
            QCOMPARE(rowTexts(d, 1),
                     (QStringList{"301", sk::defaultTimeText(QTime(9, 30)), "March 5, 2004",
                                  "ABC123", "Dark Blue", "Ford", "Yes"}));
            QCOMPARE(rowTexts(d, 2)[2], longDate({2004, 6, 1}));
            // Only the ticket cell of the March 5 row is marked: row 1, column 6.
            QCOMPARE(markedCells(d), QStringList{"1:6"});
            QVERIFY(button(d, "cmdPrint")->isEnabled());
            QVERIFY(!notice(d)->isVisible());

            search(d, "XYZ9");
            QCOMPARE(grid(d)->model()->rowCount(), 1);
            QCOMPARE(rowTexts(d, 0)[5], QStringLiteral("Honda Civic"));
            QVERIFY(markedCells(d).isEmpty());
            QVERIFY(MessageBox::shownMessages().isEmpty());
        }));
        sk::commands::showVisitorSearch(nullptr);
    }

    void noMatchAndAnEmptyPlate()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        storeExampleVisits();
        env.onModal(drive([&](QDialog* d) {
            search(d, "ABC123");
            QVERIFY(button(d, "cmdPrint")->isEnabled());

            // An empty plate is refused with a message, the grid is emptied, and Print stays
            // enabled.
            search(d, ""); // refused; Print keeps its state
            QCOMPARE(MessageBox::shownMessages().size(), 1);
            QCOMPARE(MessageBox::shownMessages()[0].text,
                     QStringLiteral("You must enter a License Plate Number"));
            QCOMPARE(MessageBox::shownMessages()[0].icon, MessageBox::Icon::Information);
            QCOMPARE(QApplication::focusWidget(), plateBox(d));
            QVERIFY(button(d, "cmdPrint")->isEnabled());
            QVERIFY(gridIsEmpty(d));

            // Focus starts on Search, so the checks below show that the dialog puts focus back in
            // the plate box and selects its text.
            button(d, "cmdSearch")->setFocus();
            search(d, "NONE1");
            QCOMPARE(MessageBox::shownMessages().size(), 2);
            QCOMPARE(MessageBox::shownMessages()[1].text, kNoMatch);
            QCOMPARE(MessageBox::shownMessages()[1].icon, MessageBox::Icon::None);
            QVERIFY(gridIsEmpty(d));
            QCOMPARE(grid(d)->model()->rowCount(), 3); // the rows stay, emptied
            QCOMPARE(QApplication::focusWidget(), plateBox(d));
            QCOMPARE(plateBox(d)->selectedText(), QStringLiteral("NONE1"));
            // A search with no match disables Print, unlike the refused empty plate above.
            QVERIFY(!button(d, "cmdPrint")->isEnabled());
        }));
        sk::commands::showVisitorSearch(nullptr);
    }

    void aTenantsPlateIsNoticedEvenWithoutVisits()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        storeExampleVisits();
        sk::test::storeTenants({{"101", "Adams", {}, {}, {}, {}, "TEN1", "TEN2"}});
        env.onModal(drive([&](QDialog* d) {
            // The label's blue, underlined style and its text are set before any search.
            const QPalette palette = notice(d)->palette();
            QCOMPARE(palette.color(QPalette::WindowText), QColor(0, 0, 255));
            QVERIFY(notice(d)->font().underline());
            QCOMPARE(notice(d)->text(), QStringLiteral("License plate is registered to a tenant."));

            search(d, "TEN2"); // an alternate plate, never logged
            QVERIFY(notice(d)->isVisible());
            QCOMPARE(MessageBox::shownMessages().value(0).text, kNoMatch);
            search(d, "ABC123");
            // A visitor plate that belongs to no tenant hides the notice again.
            QVERIFY(!notice(d)->isVisible());
            QCOMPARE(grid(d)->model()->rowCount(), 3);
            search(d, "TEN1");
            QVERIFY(notice(d)->isVisible());
            // The tenant lookup replaced the connection; the visitor log still works.
            search(d, "XYZ9");
            QCOMPARE(rowTexts(d, 0)[3], QStringLiteral("XYZ9"));
        }));
        sk::commands::showVisitorSearch(nullptr);
    }

    void fortyThousandMatchesFillEveryRow()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        const int count = 40000;
        const QDate first(1900, 1, 1);
        QList<Visit> visits;
        visits.reserve(count + 1);
        for (int i = count - 1; i >= 0; --i) // newest first: the grid must sort them
            visits.append({first.addDays(i), QTime(10, 0), QString::number(i), "BULK", "Grey",
                           "Lada", i % 1000 == 7 ? "Yes" : "No"});
        // A ticketed visit on the same first day under another plate must not appear among the
        // matches.
        visits.append({first, QTime(9, 0), "0", "OTHER", "", "", "Yes"});
        sk::test::storeVisits(visits);

        // Stays -1 if the script never ran, so the final check fails in that case too.
        qint64 elapsed = -1;
        env.onModal(drive([&](QDialog* d) {
            plateBox(d)->setText("BULK");
            QElapsedTimer timer;
            timer.start();
            button(d, "cmdSearch")->click();
            // The repaint makes the timing include drawing the first visible rows, not only the
            // query.
            grid(d)->repaint();
            elapsed = timer.elapsed();

            const QAbstractItemModel* m = grid(d)->model();
            QCOMPARE(m->rowCount(), count);
            QStringList wrong;
            QStringList tickets;
            for (int row = 0; row < count; ++row) {
                const QStringList cells = rowTexts(d, row);
                const QStringList expected{QString::number(row),
                                           sk::defaultTimeText({10, 0}),
                                           longDate(first.addDays(row)),
                                           "BULK",
                                           "Grey",
                                           "Lada",
                                           row % 1000 == 7 ? "Yes" : "No"};
                if (cells != expected && wrong.size() < 5)
                    wrong.append(QString::number(row) + ": " + cells.join('|'));
                if (marked(m, row, 6))
                    tickets.append(QString::number(row));
            }
            QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));
            QCOMPARE(tickets.size(), count / 1000);
            QCOMPARE(tickets.last(), QStringLiteral("39007"));
            // The last rows read as well when the view jumps there.
            grid(d)->scrollToBottom();
            grid(d)->repaint();
            QCOMPARE(rowTexts(d, count - 1)[0], QString::number(count - 1));
        }));
        sk::commands::showVisitorSearch(nullptr);
        qInfo("searching and showing %d matches took %lld ms", count, elapsed);
        // Searching and showing the first rows must take under a second.
        QVERIFY2(elapsed >= 0 && elapsed < 1000, qPrintable(QString::number(elapsed)));
    }

    // A visit that cannot be read as it scrolls into view is reported once, as the other
    // screens report a failure, and no row stands in the grid for it or the visits after it.
    void anUnreadableVisitIsReportedOnce_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("visits deleted by another program") << "delete"
                                                           << "The database appears to be empty";
        QTest::newRow("file locked by another program")
            << "lock"
            << "Error Code: 5\r\nDescription: database is locked\r\nSource: SQLite";
    }

    void anUnreadableVisitIsReportedOnce()
    {
        SK_DATA_FILE_ONLY("a damaged page of the file");
        QFETCH(QString, fault);
        QFETCH(QString, message);
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        const int count = 30;
        const int readable = 20;
        QList<Visit> visits;
        for (int i = 0; i < count; ++i)
            visits.append({QDate(2004, 1, 1).addDays(i), QTime(10, 0), QString::number(i), "BULK",
                           "Grey", "Lada"});
        sk::test::storeVisits(visits);
        // A second SQLite connection, separate from the dialog's, acts as the other program.
        sqlite3* other = nullptr;
        QCOMPARE(sqlite3_open(qPrintable(env.databasePath()), &other), SQLITE_OK);

        env.onModal(drive([&](QDialog* d) {
            search(d, "BULK");
            grid(d)->repaint(); // the first screenful is read
            QCOMPARE(rowTexts(d, 0)[0], QStringLiteral("0"));
            if (fault == "delete") {
                // Deletes suites 20 to 29, compared as numbers, so only the first 20 visits can
                // still be read.
                QCOMPARE(sqlite3_exec(other,
                                      "DELETE FROM VisitorParking "
                                      "WHERE CAST(TenantSuiteNo AS INTEGER) >= 20",
                                      nullptr, nullptr, nullptr),
                         SQLITE_OK);
            } else {
                // An exclusive transaction keeps the dialog from reading the rows it has not shown
                // yet.
                QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr),
                         SQLITE_OK);
                // The operator reads the message; meanwhile the other program is done.
                MessageBox::setOnShow([other](const MessageBox::Shown&) {
                    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
                });
            }
            // Scrolling to the bottom makes the grid read the later rows; the first failed read is
            // where it must stop.
            grid(d)->scrollToBottom();
            grid(d)->repaint();
            // The grid shrinks to the readable rows once the failure is reported; QTRY keeps
            // processing events until it does.
            QTRY_COMPARE(grid(d)->model()->rowCount(), readable);
            grid(d)->scrollToTop();
            grid(d)->repaint();
            QStringList wrong;
            for (int row = 0; row < grid(d)->model()->rowCount(); ++row) {
                const QStringList cells = rowTexts(d, row);
                if (cells[0] != QString::number(row) || cells[3] != QLatin1String("BULK"))
                    wrong.append(QString::number(row) + ": " + cells.join('|'));
            }
            QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));
            // One message in total, although several rows could not be read.
            QCOMPARE(MessageBox::shownMessages().size(), 1);
            QCOMPARE(MessageBox::shownMessages()[0].text, message);
            QVERIFY(button(d, "cmdPrint")->isEnabled()); // Print keeps its state
        }));
        sk::commands::showVisitorSearch(nullptr);
        // Closed only after the dialog has finished, so the lock or the delete stayed in effect
        // throughout.
        sqlite3_close(other);
        QCOMPARE(env.modalTitles(), QStringList{kTitle});
    }

    void aMissingDataFileKeepsTheDialogFromOpening()
    {
        sk::test::TestEnv env; // no data file
        sk::commands::showVisitorSearch(nullptr);
        QVERIFY(env.modalTitles().isEmpty());
        QCOMPARE(MessageBox::shownMessages().size(), 1);
        QCOMPARE(MessageBox::shownMessages()[0].text,
                 QStringLiteral("Could not locate the database"));
        QVERIFY(!db::dbConnection && !db::rsVisitor);
        // The failed open leaves no new data file behind.
        QVERIFY(!QFile::exists(env.databasePath()));
    }

    void keysCancelAndTheCloseBox()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        storeExampleVisits();
        env.onModal(drive([&](QDialog* d) {
            QLineEdit* plate = plateBox(d);
            plate->setFocus();
            QTest::keyClicks(plate, "XYZ9");
            QTest::keyClick(plate, Qt::Key_Return); // Enter presses Search
            QCOMPARE(grid(d)->model()->rowCount(), 1);
            QCOMPARE(rowTexts(d, 0)[3], QStringLiteral("XYZ9"));
            QTest::keyClick(plate, Qt::Key_Escape); // Esc does nothing
            QVERIFY(d->isVisible());

            button(d, "CancelButton")->setFocus(); // Enter presses the focused button
            QTest::keyClick(button(d, "CancelButton"), Qt::Key_Return);
            QVERIFY(!d->isVisible());
            // Cancel closes the connection and both recordsets.
            QVERIFY(!db::dbConnection && !db::rsVisitor && !db::rsTenant);
        }));
        sk::commands::showVisitorSearch(nullptr);

        env.onModal(drive([&](QDialog* d) {
            search(d, "ABC123");
            QVERIFY(db::rsVisitor);
            QVERIFY(d->close()); // the close box
            QVERIFY(!d->isVisible());
            QVERIFY(!db::dbConnection && !db::rsVisitor && !db::rsTenant);
        }));
        sk::commands::showVisitorSearch(nullptr);
        QCOMPARE(env.modalTitles(), (QStringList{kTitle, kTitle}));
    }

    void printShowsExactlyTheGridsVisitsAndClosingEndsTheSearch()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        storeExampleVisits();
        QPointer<QDialog> form;
        env.onModal(drive([&](QDialog* d) {
            form = d;
            search(d, "ABC123");
            button(d, "cmdPrint")->click();
            // Print hides the dialog instead of closing it, so showVisitorSearch returns while the
            // visits are still open for the report.
            QVERIFY(!d->isVisible());
        }));
        sk::commands::showVisitorSearch(nullptr);
        QVERIFY(form); // hidden, still loaded
        QVERIFY(db::rsVisitor && db::rsVisitor->isOpen());

        sk::report::PreviewWindow* report = openPreview("drVisitor");
        QVERIFY(report);
        QCOMPARE(report->windowTitle(), QStringLiteral("Visitor Parking Report"));
        QVERIFY(!report->isModal());
        sk::FileDialog::queueAnswer(env.programFolder() + "/visits.pdf");
        report->saveAsPdf();
        const QStringList pages = sk::test::pdfPages(env.programFolder() + "/visits.pdf");
        QCOMPARE(pages.size(), 1);
        const QStringList lines = sk::test::squeezedLines(pages[0]);
        // The first line of the printed page is today's date in the locale's long format.
        QCOMPARE(lines.value(0), QLocale().toString(QDate::currentDate(), QLocale::LongFormat));
        QCOMPARE(lines.value(1), QStringLiteral("Plate No: Date: Time: Veh Color: Veh Make: "
                                                "Ticket: Suite Number:"));
        // The report prints its dates with defaultDateText, not the grid's long form.
        auto detail = [](QDate date, QTime time, const QString& rest) {
            return QStringLiteral("ABC123 %1 %2 %3")
                .arg(sk::defaultDateText(date), sk::defaultTimeText(time), rest);
        };
        QCOMPARE(lines.mid(2),
                 (QStringList{detail({2004, 1, 10}, {8, 5}, "Red Ford No 12B"),
                              detail({2004, 3, 5}, {9, 30}, "Dark Blue Ford Yes 301"),
                              detail({2004, 6, 1}, {16, 45}, "Red Ford No 7"), "Page 1 of 1"}));

        QVERIFY(report->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!form); // the search dialog went with the report
        // Closing the report also closed the connection and both recordsets.
        QVERIFY(!db::dbConnection && !db::rsVisitor && !db::rsTenant);
        QVERIFY(!openPreview("drVisitor"));
    }

    void theMenuTheShortcutAndTheToolbarOpenTheSearch()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        frmMain w;
        QVERIFY(sk::test::showActive(&w));
        // Three routes: the menu item, Ctrl+V and the toolbar button; each must open the search
        // once, which gives three titles.
        w.findChild<QAction*>("mnuVisitorSearch")->trigger();
        QTest::keyClick(&w, Qt::Key_V, Qt::ControlModifier);
        auto* bar = w.findChild<QToolBar*>("tbrMain");
        QTest::mouseClick(bar->widgetForAction(w.toolbarAction("SearchVisitor")), Qt::LeftButton);
        QCOMPARE(env.modalTitles(), (QStringList{kTitle, kTitle, kTitle}));
    }
};

QTEST_MAIN(TestVisitorSearch)
#include "tst_visitorsearch.moc"
