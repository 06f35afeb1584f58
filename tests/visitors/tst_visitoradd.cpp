/*
 * Tests the add-visitor dialog as opened by sk::commands::showVisitorAdd. Each test installs a
 * modal script with env.onModal; the command opens the dialog, and the script types into its boxes
 * and presses its buttons. Afterwards the test reads back the rows storedVisits finds and the
 * message boxes that were shown. The script's checks run inside a void lambda, so a failed QVERIFY
 * ends the script while the dialog's result is still returned. cleanup closes the shared database
 * after every test.
 */
#include "TestEnv.h"
#include "TestPg.h"
#include "VisitorTestData.h"

#include "app/frmMain.h"
#include "platform/MessageBox.h"
#include "visitors/VisitorCommands.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QToolBar>

using sk::MessageBox;
namespace db = sk::db;

namespace {
// The title every opening of the dialog is matched against in modalTitles.
const QString kTitle = QStringLiteral("Add Visitor Parking Record");

QLineEdit* box(QDialog* d, const char* name)
{
    return sk::test::child<QLineEdit>(d, name);
}
QPushButton* button(QDialog* d, const char* name)
{
    return sk::test::child<QPushButton>(d, name);
}

// A modal script that shows the dialog, lets body work on it, and returns its result.
// Checks inside body fail the test as anywhere else.
sk::test::TestEnv::ModalScript drive(std::function<void(QDialog*)> body)
{
    // QVERIFY and QCOMPARE return from the function they sit in. Wrapping them in a void lambda
    // lets a failed check end body's work while the outer lambda still returns d->result().
    return [body](QDialog* d) {
        [&] {
            QVERIFY(sk::test::showActive(d));
            body(d);
        }();
        return d->result();
    };
}

// Types into a box and leaves it with Tab, as the operator does.
void typeAndLeave(QLineEdit* edit, const QString& text)
{
    // Focus comes first so the key clicks reach this box. Tab then leaves it, which is when the
    // tests expect normalised text such as Red or 12B.
    edit->setFocus();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Tab);
}
} // namespace

class TestVisitorAdd : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { db::CloseDatabase(); }

    void emptyPlateIsRefusedAndBlanksAreAPlate()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        bool stillOpen = false;
        env.onModal(drive([&](QDialog* d) {
            // The colour typed and left reads back as Red. The Add with no plate shows a message,
            // moves focus to the plate box and keeps the dialog open.
            typeAndLeave(box(d, "txtVisitorParkingVehColor"), "red");
            button(d, "cmdAdd")->click();
            stillOpen = d->isVisible();
            QCOMPARE(QApplication::focusWidget(), box(d, "txtVisitorParkingVehPlateNo"));
            QCOMPARE(box(d, "txtVisitorParkingVehColor")->text(), QStringLiteral("Red"));

            // Two spaces are not an empty plate: the second Add stores them as typed and reports
            // success.
            box(d, "txtVisitorParkingVehPlateNo")->setText("  ");
            button(d, "cmdAdd")->click();
        }));
        sk::commands::showVisitorAdd(nullptr);
        QCOMPARE(env.modalTitles(), QStringList{kTitle});
        QVERIFY(stillOpen);

        const auto shown = MessageBox::shownMessages();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0].text, QStringLiteral("You must enter a License Plate Number"));
        QCOMPARE(shown[0].icon, MessageBox::Icon::Information);
        QCOMPARE(shown[0].title, QStringLiteral("Stallkeeper"));
        QCOMPARE(shown[1].text, QStringLiteral("Your Record Was Successfully Added"));
        QCOMPARE(shown[1].icon, MessageBox::Icon::None);
        const auto rows = sk::test::storedVisits();
        QCOMPARE(rows.size(), 1); // only the second Add wrote
        QCOMPARE(rows[0][3], QStringLiteral("  "));
    }

    void onlyThePlateStoresEmptyTextsAndNoTicket()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        QTime shownTime;
        env.onModal(drive([&](QDialog* d) {
            // The time is read as shown, before Add, so the stored row can be matched to it.
            shownTime = sk::test::child<QTimeEdit>(d, "dtpVisitorParkingTime")->time();
            box(d, "txtVisitorParkingVehPlateNo")->setText("XYZ9");
            button(d, "cmdAdd")->click();
            // Closed at once, with the database closed behind it.
            QVERIFY(!d->isVisible());
            QCOMPARE(d->result(), int(QDialog::Accepted));
            QVERIFY(!db::dbConnection && !db::rsVisitor && !db::rsTenant);
        }));
        sk::commands::showVisitorAdd(nullptr);
        QVERIFY(!db::dbConnection && !db::rsVisitor);
        const auto rows = sk::test::storedVisits();
        QCOMPARE(rows.size(), 1);
        // Only the plate was filled, so suite, colour and make are stored empty and the ticket as
        // No. The shown time has zero seconds.
        QCOMPARE(rows[0], (QStringList{QDate::currentDate().toString(Qt::ISODate),
                                       shownTime.toString(Qt::ISODate), "", "XYZ9", "", "", "No"}));
        QCOMPARE(shownTime.second(), 0);
    }

    void boxesAreNormalisedAndTheTicketStored()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        // Two openings with the same input, ticketed first, so the two stored rows differ only in
        // the last column.
        for (bool ticket : {true, false}) {
            env.onModal(drive([&](QDialog* d) {
                sk::test::child<QDateEdit>(d, "dtpVisitorParkingDate")->setDate({2004, 3, 5});
                sk::test::child<QTimeEdit>(d, "dtpVisitorParkingTime")->setTime({14, 7});
                typeAndLeave(box(d, "txtTenantSuiteNo"), "12b");
                typeAndLeave(box(d, "txtVisitorParkingVehPlateNo"), "abc 123");
                typeAndLeave(box(d, "txtVisitorParkingVehColor"), "dark BLUE");
                typeAndLeave(box(d, "txtVisitorParkingVehMake"), " ford f-150");
                sk::test::child<QCheckBox>(d, "chkCitationIssued")->setChecked(ticket);
                button(d, "cmdAdd")->click();
            }));
            sk::commands::showVisitorAdd(nullptr);
        }
        const auto rows = sk::test::storedVisits();
        QCOMPARE(rows.size(), 2);
        // Suite and plate become upper case, colour and make title case, and the make keeps its
        // leading space.
        const QStringList common{"2004-03-05", "14:07:00",  "12B",
                                 "ABC 123",    "Dark Blue", " Ford F-150"};
        QCOMPARE(rows[0], common + QStringList{"Yes"});
        QCOMPARE(rows[1], common + QStringList{"No"});
    }

    void everyOpeningStartsWithTodayAndEmptyBoxes()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        struct Seen {
            QDate date;
            QTime time;
            QStringList texts;
            bool checked = true;
        };
        QList<Seen> seen;
        env.onModal(drive([&](QDialog* d) {
            Seen s;
            s.date = sk::test::child<QDateEdit>(d, "dtpVisitorParkingDate")->date();
            s.time = sk::test::child<QTimeEdit>(d, "dtpVisitorParkingTime")->time();
            for (const char* name : {"txtTenantSuiteNo", "txtVisitorParkingVehPlateNo",
                                     "txtVisitorParkingVehColor", "txtVisitorParkingVehMake"})
                s.texts.append(box(d, name)->text());
            s.checked = sk::test::child<QCheckBox>(d, "chkCitationIssued")->isChecked();
            seen.append(s);
            // Leave the dialog changed, then cancel.
            sk::test::child<QDateEdit>(d, "dtpVisitorParkingDate")->setDate({2001, 1, 1});
            box(d, "txtVisitorParkingVehPlateNo")->setText("OLD1");
            sk::test::child<QCheckBox>(d, "chkCitationIssued")->setChecked(true);
            button(d, "cmdCancel")->click();
        }));
        sk::commands::showVisitorAdd(nullptr);
        sk::commands::showVisitorAdd(nullptr);
        QCOMPARE(seen.size(), 2);
        // Each opening had today's date and a time within a minute of now at whole-minute
        // precision. The four boxes were empty, the box was unchecked, and nothing was stored.
        for (const Seen& s : seen) {
            QCOMPARE(s.date, QDate::currentDate());
            const QTime now = QTime::currentTime();
            QVERIFY(qAbs(QTime(now.hour(), now.minute()).secsTo(s.time)) <= 60);
            QCOMPARE(s.texts, QStringList(4, QString()));
            QVERIFY(!s.checked);
        }
        QVERIFY(sk::test::storedVisits().isEmpty());
    }

    void aMissingDataFileKeepsTheDialogOpen()
    {
        // No database is installed, so the Add finds no data file. The dialog stays open with its
        // texts, one critical message is shown, and no file is created.
        sk::test::TestEnv env; // no data file
        env.onModal(drive([&](QDialog* d) {
            box(d, "txtVisitorParkingVehPlateNo")->setText("ABC1");
            box(d, "txtVisitorParkingVehMake")->setText("Volvo");
            button(d, "cmdAdd")->click();
            QVERIFY(d->isVisible());
            QCOMPARE(box(d, "txtVisitorParkingVehPlateNo")->text(), QStringLiteral("ABC1"));
            QCOMPARE(box(d, "txtVisitorParkingVehMake")->text(), QStringLiteral("Volvo"));
        }));
        sk::commands::showVisitorAdd(nullptr);
        const auto shown = MessageBox::shownMessages();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("Could not locate the database"));
        QCOMPARE(shown[0].icon, MessageBox::Icon::Critical);
        QVERIFY(!QFile::exists(env.databasePath()));
    }

    // An add that failed is not tried again behind the operator's back: the dialog stays
    // open with the visit, and the operator's next Add stores it once.
    void aFailedAddIsStoredOnceWhenAddedAgain()
    {
        // The failure comes from locking the local data file, which a server run does not have.
        if (sk::test::testOnServer())
            QSKIP("the failure is made by locking the data file");
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        sqlite3* other = nullptr;
        // A second connection to the same file; its exclusive transaction makes the dialog's write
        // fail.
        QCOMPARE(sqlite3_open(qPrintable(env.databasePath()), &other), SQLITE_OK);
        env.onModal(drive([&](QDialog* d) {
            box(d, "txtVisitorParkingVehPlateNo")->setText("ABC1");
            QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
            button(d, "cmdAdd")->click();
            QVERIFY(d->isVisible());
            QCOMPARE(MessageBox::shownMessages().size(), 1);
            QVERIFY2(MessageBox::shownMessages()[0].icon == MessageBox::Icon::Critical,
                     qPrintable(MessageBox::shownMessages()[0].text));
            // Committing releases the lock. Nothing was stored by the failed Add, and the next Add
            // stores the visit once, followed by the success message.
            QCOMPARE(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
            QVERIFY(sk::test::storedVisits().isEmpty());
            button(d, "cmdAdd")->click();
        }));
        sk::commands::showVisitorAdd(nullptr);
        sqlite3_close(other);
        QCOMPARE(MessageBox::shownMessages().size(), 2);
        QCOMPARE(MessageBox::shownMessages()[1].text,
                 QStringLiteral("Your Record Was Successfully Added"));
        const auto visits = sk::test::storedVisits();
        QCOMPARE(visits.size(), 1);
        QVERIFY(visits[0].contains(QStringLiteral("ABC1")));
    }

    void escapeDoesNothingAndEnterPressesOnlyAFocusedButton()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        env.onModal(drive([&](QDialog* d) {
            QLineEdit* plate = box(d, "txtVisitorParkingVehPlateNo");
            plate->setFocus();
            QTest::keyClicks(plate, "K1");
            // Escape and Return typed in the plate box neither close nor add, and Add is not the
            // default button.
            QTest::keyClick(plate, Qt::Key_Escape);
            QVERIFY(d->isVisible());
            QTest::keyClick(plate, Qt::Key_Return);
            QVERIFY(d->isVisible());
            QVERIFY(MessageBox::shownMessages().isEmpty());
            QVERIFY(!button(d, "cmdAdd")->isDefault());

            // Return on the focused Add stores the visit and closes the dialog.
            button(d, "cmdAdd")->setFocus();
            QTest::keyClick(button(d, "cmdAdd"), Qt::Key_Return);
            QVERIFY(!d->isVisible());
        }));
        sk::commands::showVisitorAdd(nullptr);
        QCOMPARE(sk::test::storedVisits().size(), 1);

        // Enter on the focused Cancel closes the dialog without storing, so the count stays at
        // one.
        env.onModal(drive([&](QDialog* d) {
            button(d, "cmdCancel")->setFocus();
            QTest::keyClick(button(d, "cmdCancel"), Qt::Key_Enter);
            QVERIFY(!d->isVisible());
        }));
        sk::commands::showVisitorAdd(nullptr);
        QCOMPARE(sk::test::storedVisits().size(), 1);
    }

    void theMenuAndTheToolbarOpenTheDialog()
    {
        sk::test::TestEnv env;
        frmMain w;
        // The menu action and the toolbar button for AddVisitor each open the dialog once.
        w.findChild<QAction*>("mnuVisitorAdd")->trigger();
        auto* bar = w.findChild<QToolBar*>("tbrMain");
        QTest::mouseClick(bar->widgetForAction(w.toolbarAction("AddVisitor")), Qt::LeftButton);
        QCOMPARE(env.modalTitles(), (QStringList{kTitle, kTitle}));
    }
};

// Creates the application the dialogs need and runs each private slot in turn, with cleanup after
// each.
QTEST_MAIN(TestVisitorAdd)
#include "tst_visitoradd.moc"
