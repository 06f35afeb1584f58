/*
 * Qt Test cases for the Find Vehicle dialog and the commands that open it, each run against a
 * fresh database filled through the shared test helpers. A case builds a TestEnv, installs an
 * empty database, stores the sample rows, and registers a modal script with onModal before calling
 * chooseVehicle or showFindVehicle. When the command runs the dialog, the script drives its
 * widgets by object name and closes it. The test then checks the command's result, the titles of
 * the dialogs shown, and the messages MessageBox recorded. drive wraps a body so that it runs only
 * on the Find Vehicle dialog, once that dialog is shown and loaded.
 */
#include "TestEnv.h"
#include "VisitorTestData.h"

#include "app/FindVehicleCommand.h"
#include "platform/MessageBox.h"
#include "visitors/VisitorCommands.h"
#include "visitors/frmFindVehicle.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

using sk::MessageBox;
namespace db = sk::db;

namespace {

QLineEdit* plateBox(QDialog* d)
{
    // Widgets are looked up by object name, so renaming one in the dialog breaks these helpers.
    return sk::test::child<QLineEdit>(d, "txtPlate");
}
QTableView* grid(QDialog* d)
{
    return sk::test::child<QTableView>(d, "grdVehicles");
}
QString line(QDialog* d)
{
    return sk::test::child<QLabel>(d, "lblMore")->text();
}

QStringList row(QDialog* d, int r)
{
    // The display text of every column in row r, in column order.
    QStringList cells;
    const QAbstractItemModel* m = grid(d)->model();
    for (int c = 0; c < m->columnCount(); ++c)
        cells.append(m->index(r, c).data().toString());
    return cells;
}
// Each row's plate and match.
QString rows(QDialog* d)
{
    // Each row contributes its first two columns joined by '/', rows are joined by " | ", and an
    // empty grid gives an empty string, e.g. "WR1 11M/Exact | WRI 11M/Look-alike".
    QStringList all;
    for (int r = 0; r < grid(d)->model()->rowCount(); ++r)
        all.append(row(d, r).mid(0, 2).join(u'/'));
    return all.join(QStringLiteral(" | "));
}

// A tenant holding a plate that was also logged as a visitor, spelt otherwise; a visitor's
// plate one look-alike from it; a plate one character away.
void storeExample()
{
    // Tenant 1204 drives WR1 11M (primary, stall P2-118) and KQS 396 (alternate, stall P2-119),
    // and tenant 88 drives ZZZ 1. The visits log WR1 11M twice under other spellings (2004-03-05
    // and 2003-02-02), WRI 11M once, and WR1 11N twice (2003-05-06 and 2003-05-07).
    sk::test::storeTenants({
        {"1204", "Okafor", {}, {}, "P2-118", "P2-119", "WR1 11M", "KQS 396"},
        {"88", "Baker", {}, {}, "P1", {}, "ZZZ 1", {}},
    });
    sk::test::storeVisits({
        {QDate(2004, 3, 5), QTime(9, 30), "301", "WR1-11M", "Red", "Ford"},
        {QDate(2004, 1, 2), QTime(9, 30), "12", "WRI 11M", "Red", "Ford"},
        {QDate(2003, 2, 2), QTime(7, 0), "9", "wr1 11m", "Red", "Ford"},
        {QDate(2003, 5, 6), QTime(8, 0), "7", "WR1 11N", "Blue", "Kia"},
        {QDate(2003, 5, 7), QTime(8, 0), "7", "WR1 11N", "Blue", "Kia"},
    });
}

sk::test::TestEnv::ModalScript drive(std::function<void(frmFindVehicle*)> body)
{
    // Dialogs other than Find Vehicle are left alone and only their result is returned.
    return [body](QDialog* d) {
        if (auto* find = qobject_cast<frmFindVehicle*>(d)) {
            // QVERIFY and QCOMPARE return from the enclosing function on failure, which must
            // return void; the immediately called lambda gives them one, so a failed check skips
            // the body but still returns the dialog's result.
            [&] {
                QVERIFY(sk::test::showActive(d));
                // The body runs only after the dialog reports that it has finished loading.
                find->waitUntilLoaded();
                QVERIFY(find->isLoaded());
                body(find);
            }();
        }
        return d->result();
    };
}

} // namespace

class TestFindVehicle : public QObject {
    Q_OBJECT

private slots:
    // Runs after every test function, including failed ones, so the next case never starts with
    // the shared connection open.
    void cleanup() { db::CloseDatabase(); }

    // Typed key by key: nothing under two characters, then rows that follow the typing.
    void resultsFollowTheTyping()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        storeExample();
        QStringList seen;
        QStringList lines;
        env.onModal(drive([&](frmFindVehicle* d) {
            // Focus starts in the plate box, so typing needs no click.
            QCOMPARE(QApplication::focusWidget(), plateBox(d));
            // After each key, the grid and the status line are recorded. One character shows
            // nothing; from "wr" on, three partial rows appear; only the full "wr1-11m" turns them
            // into exact, look-alike and near matches.
            for (const char* key : {"w", "r", "1", "-", "1", "1", "m"}) {
                QTest::keyClicks(plateBox(d), key);
                seen.append(rows(d));
                lines.append(line(d));
            }
            // After the typing, the first row is the current one, which is the row Enter would
            // choose.
            QCOMPARE(grid(d)->currentIndex().row(), 0);
            d->reject();
        }));
        // Rejecting the dialog makes chooseVehicle return an empty optional.
        QVERIFY(!sk::commands::chooseVehicle(nullptr));
        QCOMPARE(env.modalTitles(), QStringList{"Find Vehicle"});
        QCOMPARE(seen, (QStringList{
                           "",
                           "WR1 11M/Partial | WRI 11M/Partial | WR1 11N/Partial",
                           "WR1 11M/Partial | WRI 11M/Partial | WR1 11N/Partial",
                           "WR1 11M/Partial | WRI 11M/Partial | WR1 11N/Partial",
                           "WR1 11M/Partial | WRI 11M/Partial | WR1 11N/Partial",
                           "WR1 11M/Partial | WRI 11M/Partial | WR1 11N/Partial",
                           "WR1 11M/Exact | WRI 11M/Look-alike | WR1 11N/Near",
                       }));
        QCOMPARE(lines.first(), QString());
        QVERIFY(!db::dbConnection); // the shared connection was never taken
    }

    // One row per vehicle, its columns as the issue lists them.
    void columns_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("cells");
        // The tenant's spelling, the tenant's suite and the stall of that vehicle; both
        // spellings logged counted.
        QTest::newRow("tenant's primary plate, logged")
            << "WR1 11M"
            << QStringList{"WR1 11M",
                           "Exact",
                           "Okafor",
                           "1204",
                           "P2-118",
                           "2",
                           QLocale().toString(QDate(2004, 3, 5), QStringLiteral("MMMM d, yyyy"))};
        // Lower case without a space still matches "KQS 396" exactly. The stall is P2-119 because
        // this is the alternate plate, and with no visits the count is 0 and the last visit is
        // empty.
        QTest::newRow("tenant's alternate plate, never logged")
            << "kqs396" << QStringList{"KQS 396", "Exact", "Okafor", "1204", "P2-119", "0", ""};
        // A plate known only from visits has no tenant or stall; its suite comes from the visits,
        // and its count and last visit come from the two WR1 11N rows. Dates are formatted in the
        // current locale, so the expectations follow the machine's locale.
        QTest::newRow("visitor's plate")
            << "WR111N"
            << QStringList{"WR1 11N",
                           "Exact",
                           "",
                           "7",
                           "",
                           "2",
                           QLocale().toString(QDate(2003, 5, 7), QStringLiteral("MMMM d, yyyy"))};
    }

    void columns()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, cells);
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        storeExample();
        QStringList shown;
        QStringList headers;
        env.onModal(drive([&](frmFindVehicle* d) {
            QTest::keyClicks(plateBox(d), typed);
            // Only the first row is compared; the typed plate always makes the wanted vehicle that
            // row.
            shown = row(d, 0);
            const QAbstractItemModel* m = grid(d)->model();
            for (int c = 0; c < m->columnCount(); ++c)
                headers.append(m->headerData(c, Qt::Horizontal).toString());
            d->reject();
        }));
        sk::commands::chooseVehicle(nullptr);
        QCOMPARE(headers, (QStringList{"Plate", "Match", "Tenant", "Suite", "Stall", "Visits",
                                       "Last Visit"}));
        QCOMPARE(shown, cells);
    }

    // Enter in the box or on the grid, or a double-click, chooses the current row; Up and
    // Down in the box move it. Esc and Close choose nothing.
    void choosing_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("downs");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("plate"); // empty: nothing chosen
        QTest::addColumn<bool>("tenant");

        // WRI 11M exactly, the tenant's WR1 11M a look-alike, WR1 11N one character away.
        QTest::newRow("enter in the box") << "WRI11M" << 0 << "enter"
                                          << "WRI 11M" << false;
        // The rows come in the order WRI 11M, WR1 11M, WR1 11N, so one Down reaches the tenant's
        // plate.
        QTest::newRow("down, then enter") << "WRI11M" << 1 << "enter"
                                          << "WR1 11M" << true;
        // Five Downs over three rows stop on the third row.
        QTest::newRow("down past the end stays on the last") << "WRI11M" << 5 << "enter"
                                                             << "WR1 11N" << false;
        QTest::newRow("enter on the grid") << "WR1" << 1 << "grid"
                                           << "WRI 11M" << false;
        QTest::newRow("double-click") << "ZZZ1" << 0 << "double"
                                      << "ZZZ 1" << true;
        // Enter with an empty grid chooses nothing and, as choosing checks, leaves the dialog
        // open.
        QTest::newRow("enter with nothing found") << "QQQQQQ" << 0 << "enter"
                                                  << "" << false;
        QTest::newRow("esc") << "WR1" << 0 << "esc"
                             << "" << false;
        QTest::newRow("close") << "WR1" << 0 << "close"
                               << "" << false;
        // Return on the focused Close button closes the dialog and does not choose a row.
        QTest::newRow("enter on close") << "WR1" << 0 << "enter on close"
                                        << "" << false;
    }

    void choosing()
    {
        QFETCH(QString, typed);
        QFETCH(int, downs);
        QFETCH(QString, how);
        QFETCH(QString, plate);
        QFETCH(bool, tenant);
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        storeExample();
        bool closed = false;
        env.onModal(drive([&](frmFindVehicle* d) {
            QTest::keyClicks(plateBox(d), typed);
            for (int i = 0; i < downs; ++i)
                QTest::keyClick(plateBox(d), Qt::Key_Down);
            // Down keys must leave focus in the plate box, so the Return below goes to the box.
            QCOMPARE(QApplication::focusWidget(), plateBox(d));
            if (how == "enter") {
                QTest::keyClick(plateBox(d), Qt::Key_Return);
            } else if (how == "grid") {
                // The grid needs focus for the keypad Enter to reach it rather than the box.
                grid(d)->setFocus();
                QTest::keyClick(grid(d), Qt::Key_Enter);
            } else if (how == "double") {
                const QRect cell = grid(d)->visualRect(grid(d)->currentIndex());
                // A double-click comes after the click that started it.
                QTest::mouseClick(grid(d)->viewport(), Qt::LeftButton, {}, cell.center());
                QTest::mouseDClick(grid(d)->viewport(), Qt::LeftButton, {}, cell.center());
            } else if (how == "esc") {
                QTest::keyClick(plateBox(d), Qt::Key_Escape);
            } else if (how == "close") {
                sk::test::child<QPushButton>(d, "cmdClose")->click();
            } else {
                sk::test::child<QPushButton>(d, "cmdClose")->setFocus();
                QTest::keyClick(sk::test::child<QPushButton>(d, "cmdClose"), Qt::Key_Return);
            }
            // Recorded inside the script, before the command returns, because only here can the
            // dialog's visibility be seen.
            closed = !d->isVisible();
        }));
        const std::optional<ChosenVehicle> chosen = sk::commands::chooseVehicle(nullptr);
        QCOMPARE(chosen.has_value(), !plate.isEmpty());
        if (chosen) {
            QCOMPARE(chosen->plate, plate);
            QCOMPARE(chosen->tenant, tenant);
            QVERIFY(closed);
        } else {
            // With nothing chosen, only a plain Enter leaves the dialog open; Esc, Close and
            // Return on Close all hide it.
            QCOMPARE(closed, how != "enter");
        }
    }

    void lineCountsWhatIsNotShown()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        QList<sk::test::Visit> visits;
        // 1234 distinct plates, "MNY 0" to "MNY 1233", each with one visit on a date that cycles
        // over 900 days.
        for (int i = 0; i < 1234; ++i)
            visits.append({QDate(2020, 1, 1).addDays(i % 900), QTime(10, 0), "1",
                           QStringLiteral("MNY %1").arg(i), "", ""});
        sk::test::storeVisits(visits);
        QString more;
        QString none;
        int shown = 0;
        env.onModal(drive([&](frmFindVehicle* d) {
            // "MN" matches all 1234 plates. The grid holds 200, and the line reports the other
            // 1234 - 200 = 1034, formatted by the locale.
            QTest::keyClicks(plateBox(d), "MN");
            shown = grid(d)->model()->rowCount();
            more = line(d);
            // "MNW" matches no plate, so the line changes to the no-match text.
            QTest::keyClicks(plateBox(d), "W");
            none = line(d);
            d->reject();
        }));
        sk::commands::chooseVehicle(nullptr);
        QCOMPARE(shown, 200);
        QCOMPARE(more, QLocale().toString(1034) +
                           QStringLiteral(" more matched: type more of the plate to narrow the "
                                          "list."));
        QCOMPARE(none, QStringLiteral("No vehicle matched."));
    }

    // The command opens what was chosen in the dialog's place, belonging to the same owner:
    // the tenant browser at the tenant, or the visitor search with the plate searched.
    void commandOpensTheChosenVehicle_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("shown");
        // Each typed value is chosen with a single Enter, which takes the first row.
        QTest::newRow("a look-alike of a tenant's plate") << "WRI-IIM"
                                                          << "Tenant Parking Record"
                                                          << "1204";
        QTest::newRow("the tenant's alternate plate") << "KQ5396"
                                                      << "Tenant Parking Record"
                                                      << "1204";
        QTest::newRow("a visitor's plate") << "WR1?1N"
                                           << "Visitor Parking Search"
                                           << "2 visits";
    }

    void commandOpensTheChosenVehicle()
    {
        QFETCH(QString, typed);
        QFETCH(QString, screen);
        QFETCH(QString, shown);
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        storeExample();
        QWidget owner;
        QString seen;
        QList<QWidget*> owners;
        // The script sees both modal dialogs: Find Vehicle first, then the screen the command
        // opens for the choice. Each dialog's parent is recorded to check ownership.
        env.onModal([&](QDialog* d) {
            owners.append(d->parentWidget());
            if (auto* find = qobject_cast<frmFindVehicle*>(d)) {
                find->waitUntilLoaded();
                QTest::keyClicks(plateBox(d), typed);
                QTest::keyClick(plateBox(d), Qt::Key_Return);
            } else if (d->windowTitle() == QLatin1String("Tenant Parking Record")) {
                seen = sk::test::child<QLineEdit>(d, "txtTenantSuiteNumber")->text();
            } else {
                const QAbstractItemModel* m =
                    sk::test::child<QTableView>(d, "msgVisitorParkingSearch")->model();
                int visits = 0;
                for (int r = 0; r < m->rowCount(); ++r)
                    visits += m->index(r, 3).data().toString() == QLatin1String("WR1 11N");
                seen = QStringLiteral("%1 visits").arg(visits);
            }
            return d->result();
        });
        sk::commands::showFindVehicle(&owner);
        QCOMPARE(env.modalTitles(), (QStringList{"Find Vehicle", screen}));
        QCOMPARE(seen, shown);
        // Both the Find Vehicle dialog and the screen opened after it must have the widget passed
        // to the command as their parent.
        QCOMPARE(owners, (QList<QWidget*>{&owner, &owner}));
        QVERIFY(MessageBox::shownMessages().isEmpty());
    }

    // A file that cannot be opened is told, and the dialog is not shown.
    void missingFileIsTold()
    {
        // No database is installed here, so the data file does not exist.
        sk::test::TestEnv env;
        sk::commands::chooseVehicle(nullptr);
        QVERIFY(env.modalTitles().isEmpty());
        QCOMPARE(MessageBox::shownMessages().size(), 1);
        QCOMPARE(MessageBox::shownMessages().first().text,
                 QStringLiteral("Could not locate the database"));
        // Trying to open the database must not create the missing file.
        QVERIFY(!QFile::exists(env.databasePath()));
    }

    // A summary of another shape than the program's (made by hand):
    // the reading fails, is told, and the dialog closes.
    void failedReadingIsToldAndCloses()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        // Replaces the VisitorPlate table with one that has only a PlateSpelling column, so
        // reading it fails on PlateKey. execSql returns an empty string when every statement runs.
        QCOMPARE(env.execSql("DROP TABLE VisitorPlate;"
                             "CREATE TABLE VisitorPlate (PlateSpelling TEXT);"
                             "CREATE INDEX VisitorPlateByKey ON VisitorPlate (PlateSpelling);"),
                 QString());
        bool open = true;
        env.onModal([&](QDialog* d) {
            // Without drive, the script shows the dialog itself and waits for the failed load
            // before checking whether it is still visible.
            d->show();
            qobject_cast<frmFindVehicle*>(d)->waitUntilLoaded();
            open = d->isVisible();
            return d->result();
        });
        QVERIFY(!sk::commands::chooseVehicle(nullptr));
        QCOMPARE(env.modalTitles(), QStringList{"Find Vehicle"});
        QVERIFY(!open);
        QCOMPARE(MessageBox::shownMessages().size(), 1);
        QVERIFY(MessageBox::shownMessages().first().icon == MessageBox::Icon::Critical);
        // On failure, QVERIFY2 prints the actual message text.
        QVERIFY2(MessageBox::shownMessages().first().text.contains("PlateKey"),
                 qPrintable(MessageBox::shownMessages().first().text));
    }
};

QTEST_MAIN(TestFindVehicle)
#include "tst_findvehicle.moc"
