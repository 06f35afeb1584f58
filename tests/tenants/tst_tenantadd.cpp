/*
 * Exercises the Add Tenant screen, frmTenant, and how the main window opens the tenant screens.
 * The tests check its fixed layout, tab order and keys, and that checks run before any database
 * work. They also cover how typed text is tidied and stored, a duplicate suite, a missing data
 * file, and a bad year caught when its box loses focus. Each test makes its own TestEnv. Tenants
 * are seeded and read back through TenantTestData's private connection, and the results are judged
 * from MessageBox's record of shown boxes and from focus.
 */
#include "TenantTestData.h"
#include "TestEnv.h"

#include "app/frmMain.h"
#include "data/Database.h"
#include "data/Fields.h"
#include "forms/BoxFields.h"
#include "forms/FieldTreatments.h"
#include "platform/MessageBox.h"
#include "tenants/frmTenant.h"

#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QScrollBar>

using sk::MessageBox;
using namespace sk::test;
namespace fields = sk::fields;

namespace {
// Label text, box, MaxLength (0: none), row by row as the screen shows them.
struct Row {
    const char* label;
    const char* box;
    int maxLength;
};
// The line boxes from top to bottom. tabOrder builds its expected Tab path from this same list, so
// reordering it changes what both tests expect.
const Row kRows[] = {
    {"Suite Number:", "txtTenantSuiteNumber", 10},
    {"Tenant First Name:", "txtTenantFirstName", 25},
    {"Last Name:", "txtTenantLastName", 30},
    {"Other Tenant Name:", "txtTenantOtherFirstName", 25},
    {"Last Name:", "txtTenantOtherLastName", 30},
    {"Phone Number", "txtTenantPhoneNumber", 12},
    {"Intercom Code:", "txtTenantSecurityCode", 10},
    {"Parking Stall No:", "txtTenantPrimaryParkStallNo", 10},
    {"Plate", "txtTenantPrimaryParkVehPlateNo", 10},
    {"Color", "txtTenantPrimaryParkStallVehColor", 10},
    {"Make", "txtTenantPrimaryParkVehMake", 15},
    {"Year", "txtTenantPrimaryParkVehYear", 4},
    {"Parking Stall No:", "txtTenantAltParkStallNo", 10},
    {"Plate", "txtTenantAltParkVehPlateNo", 10},
    {"Color", "txtTenantAltParkVehColor", 10},
    {"Make", "txtTenantAltParkVehMake", 15},
    {"Year", "txtTenantAltParkVehYear", 4},
};

// The success text that every test which adds a tenant expects as the only message.
const QString kAdded = QStringLiteral("Your Record Was Successfully Added");
} // namespace

class TestTenantAdd : public QObject {
    Q_OBJECT

private slots:
    void screenAsDesigned()
    {
        TestEnv env;
        frmTenant form;
        QVERIFY(showActive(&form));
        QCOMPARE(form.windowTitle(), QStringLiteral("Add Tenant Parking Record"));
        QCOMPARE(form.windowType(), Qt::Window); // in the task bar
        QVERIFY(!(form.windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
        // Equal minimum and maximum sizes make the window one fixed size that cannot be resized.
        QCOMPARE(form.minimumSize(), form.maximumSize());

        // Each label stands left of its box, on the box's line.
        const QList<QLabel*> labels = form.findChildren<QLabel*>();
        for (const Row& row : kRows) {
            QLineEdit* box = lineEdit(&form, row.box);
            QVERIFY2(box, row.box);
            QCOMPARE(box->maxLength(), row.maxLength);
            const QRect boxRect(box->mapTo(&form, QPoint()), box->size());
            // A label matches only when its text is right, its right edge is left of the box's
            // left edge, and its vertical centre is within 2 pixels of the box's. No buddy link is
            // needed.
            const bool labelled = std::any_of(labels.begin(), labels.end(), [&](QLabel* l) {
                const QRect r(l->mapTo(&form, QPoint()), l->size());
                return l->text() == QLatin1String(row.label) && r.right() < boxRect.left() &&
                       qAbs(r.center().y() - boxRect.center().y()) <= 2;
            });
            QVERIFY2(labelled, row.box);
        }
        // Primary stall rows above the alternate ones, make and year below stall and plate.
        auto top = [&](const char* name) {
            return lineEdit(&form, name)->mapTo(&form, QPoint()).y();
        };
        QVERIFY(top("txtTenantPrimaryParkVehPlateNo") < top("txtTenantPrimaryParkVehMake"));
        QVERIFY(top("txtTenantPrimaryParkVehMake") < top("txtTenantAltParkVehPlateNo"));
        QVERIFY(top("txtTenantAltParkVehPlateNo") < top("txtTenantAltParkVehMake"));

        // The comments: several lines, any length, a vertical scroll bar.
        auto* comments = form.findChild<QPlainTextEdit*>("txtTenantComments");
        QVERIFY(comments);
        QCOMPARE(comments->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        // 400 characters is far beyond any line box's limit, which shows the comments box has
        // none.
        const QString longLine(400, QLatin1Char('w'));
        typeInto(comments, longLine);
        QTest::keyClick(comments, Qt::Key_Return);
        QTest::keyClicks(comments, QStringLiteral("second"));
        QCOMPARE(comments->toPlainText(), longLine + QStringLiteral("\nsecond"));
        // The other boxes stop at their limit.
        typeInto(lineEdit(&form, "txtTenantSuiteNumber"), QStringLiteral("123456789012"));
        // Twelve typed digits stop at MaxLength 10, leaving 1234567890.
        QCOMPARE(lineEdit(&form, "txtTenantSuiteNumber")->text(), QStringLiteral("1234567890"));

        QPushButton* add = button(&form, "cmdTenantAdd");
        QPushButton* cancel = button(&form, "cmdCancel");
        QCOMPARE(add->text(), QStringLiteral("&Add"));
        QCOMPARE(cancel->text(), QStringLiteral("&Cancel"));
        QVERIFY(add->mapTo(&form, QPoint()).y() < cancel->mapTo(&form, QPoint()).y());
        // No button is default or auto-default, which is why Enter in a box presses nothing.
        for (QPushButton* b : {add, cancel})
            QVERIFY(!b->isDefault() && !b->autoDefault());
    }

    void tabOrder()
    {
        TestEnv env;
        frmTenant form;
        QVERIFY(showActive(&form));
        // Activation puts the focus into the suite box.
        QCOMPARE(QApplication::focusWidget(), lineEdit(&form, "txtTenantSuiteNumber"));
        QStringList visited;
        // Twenty presses: the 16 line boxes after the suite box, then the comments, Add and
        // Cancel, and the 20th wraps back to the suite box.
        for (int i = 0; i < 20; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited.append(QApplication::focusWidget()->objectName());
        }
        QStringList expected;
        for (const Row& row : kRows)
            expected.append(QString::fromLatin1(row.box));
        // Focus starts in the suite box, so the first Tab lands on the box after it.
        expected.removeFirst();
        expected << "txtTenantComments"
                 << "cmdTenantAdd"
                 << "cmdCancel"
                 << "txtTenantSuiteNumber";
        QCOMPARE(visited, expected);
    }

    void enterOnlyPressesAFocusedButtonAndEscDoesNothing()
    {
        TestEnv env;
        env.installEmptyDatabase();
        {
            frmTenant form;
            QVERIFY(showActive(&form));
            typeInto(lineEdit(&form, "txtTenantSuiteNumber"), QStringLiteral("12"));
            typeInto(lineEdit(&form, "txtTenantLastName"), QStringLiteral("Smith"));
            // Return in a box and Escape in the box and on the form all do nothing: no add, no
            // close, no message.
            QTest::keyClick(lineEdit(&form, "txtTenantLastName"), Qt::Key_Return);
            QTest::keyClick(lineEdit(&form, "txtTenantLastName"), Qt::Key_Escape);
            QTest::keyClick(&form, Qt::Key_Escape);
            QVERIFY(form.isVisible());
            QVERIFY(MessageBox::shownMessages().isEmpty());
            // storedTenants opens its own connection, so it sees anything the screen might have
            // written.
            QVERIFY(storedTenants().isEmpty());

            // Tabbed onto Add, Enter adds.
            button(&form, "cmdTenantAdd")->setFocus(Qt::TabFocusReason);
            // With Add focused, Return presses it: the record is stored and the form closes.
            QTest::keyClick(button(&form, "cmdTenantAdd"), Qt::Key_Return);
            QCOMPARE(messageTexts(), QStringList{"Your Record Was Successfully Added"});
            QCOMPARE(storedTenants().size(), 1);
            QVERIFY(!form.isVisible());
        }
        // The first form was destroyed at the end of the block; a fresh one checks Cancel.
        frmTenant form;
        QVERIFY(showActive(&form));
        typeInto(lineEdit(&form, "txtTenantSuiteNumber"), QStringLiteral("14"));
        button(&form, "cmdCancel")->setFocus(Qt::TabFocusReason);
        // Keypad Enter on the focused Cancel closes the form, and the stored count stays at 1.
        QTest::keyClick(button(&form, "cmdCancel"), Qt::Key_Enter, Qt::KeypadModifier);
        QVERIFY(!form.isVisible());
        QCOMPARE(storedTenants().size(), 1);
    }

    void validationBeforeAnyDatabaseWork()
    {
        TestEnv env; // no data file: any opening would report it
        frmTenant form;
        QVERIFY(showActive(&form));
        QLineEdit* suite = lineEdit(&form, "txtTenantSuiteNumber");
        QLineEdit* last = lineEdit(&form, "txtTenantLastName");

        // Everything empty: only the suite-number message.
        QTest::mouseClick(button(&form, "cmdTenantAdd"), Qt::LeftButton);
        QCOMPARE(messageTexts(), QStringList{"You must enter the Tenant Suite Number"});
        QCOMPARE(MessageBox::shownMessages().last().icon, MessageBox::Icon::Information);
        // Focus goes back to the box that failed its check.
        QCOMPARE(QApplication::focusWidget(), suite);

        MessageBox::clearShown();
        typeInto(suite, QStringLiteral("12"));
        QTest::mouseClick(button(&form, "cmdTenantAdd"), Qt::LeftButton);
        QCOMPARE(messageTexts(), QStringList{"You must enter the Tenants Last Name"});
        QCOMPARE(MessageBox::shownMessages().last().icon, MessageBox::Icon::Information);
        QCOMPARE(QApplication::focusWidget(), last);
        QVERIFY(form.isVisible());
        // No connection and no data file: both checks ran before any database was opened.
        QVERIFY(!sk::db::dbConnection);
        QVERIFY(!QFile::exists(env.databasePath()));
    }

    void addStoresWhatTheBoxesHoldAndCloses()
    {
        TestEnv env;
        env.installEmptyDatabase();
        frmTenant form;
        QVERIFY(showActive(&form));
        typeInto(lineEdit(&form, "txtTenantSuiteNumber"), QStringLiteral("12"));
        // Typed in lower case; the stored row shows it as Smith.
        typeInto(lineEdit(&form, "txtTenantLastName"), QStringLiteral("smith"));
        // Clicking Add takes the focus from the last-name box, which tidies it first.
        QTest::mouseClick(button(&form, "cmdTenantAdd"), Qt::LeftButton);

        QCOMPARE(messageTexts(), QStringList{kAdded});
        QCOMPARE(MessageBox::shownMessages().last().icon, MessageBox::Icon::None);
        QVERIFY(!form.isVisible());
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QVERIFY(!sk::db::dbConnection && !sk::db::rsTenant); // closed after the message
        const QList<Tenant> stored = storedTenants();
        QCOMPARE(stored.size(), 1);
        // complete() fills the other fields with empty texts, so equality means the screen stores
        // blank boxes as empty texts, not as nulls.
        QCOMPARE(stored.first(), complete(tenant("12", "Smith")));
    }

    void everyBoxReachesItsField()
    {
        TestEnv env;
        env.installEmptyDatabase();
        frmTenant form;
        QVERIFY(showActive(&form));
        // Texts that no treatment changes, so each lands in its field as typed.
        Tenant expected;
        // n gives each box a distinct text, so a box wired to the wrong field would show in the
        // comparison.
        int n = 0;
        for (const auto& [boxName, field] : sk::forms::tenantBoxFields()) {
            QString text = QStringLiteral("T%1").arg(++n);
            // A year field gets 19 followed by n, e.g. 1912 when n is 12, four digits as the year
            // check needs.
            if (field.endsWith(QLatin1String("Year")))
                text = QStringLiteral("19%1").arg(n);
            else if (field == fields::TenantPhoneNo)
                text = QStringLiteral("555-123-4567");
            else if (field.endsWith(QLatin1String("Name")) ||
                     field.endsWith(QLatin1String("Color")) ||
                     field.endsWith(QLatin1String("Make")))
                text = QStringLiteral("Name%1").arg(n);
            // findChild<QWidget*> also finds the comments box, which is a QPlainTextEdit, and
            // typeInto handles both kinds.
            typeInto(form.findChild<QWidget*>(boxName), text);
            expected.insert(field, text);
        }
        QTest::mouseClick(button(&form, "cmdTenantAdd"), Qt::LeftButton);
        QCOMPARE(messageTexts(), QStringList{kAdded});
        // expected holds only the boxes' fields, while each stored row has all eighteen, so
        // equality also proves the boxes cover every field.
        QCOMPARE(storedTenants(), QList<Tenant>{expected});
    }

    void duplicateSuiteThenCorrected()
    {
        TestEnv env;
        env.installEmptyDatabase();
        storeTenants({tenant("4B", "Adams")});
        frmTenant form;
        QVERIFY(showActive(&form));
        QLineEdit* suite = lineEdit(&form, "txtTenantSuiteNumber");
        // Typed as 4b; after the refusal the box shows it tidied to 4B.
        typeInto(suite, QStringLiteral("4b"));
        typeInto(lineEdit(&form, "txtTenantFirstName"), QStringLiteral("john"));
        typeInto(lineEdit(&form, "txtTenantLastName"), QStringLiteral("baker"));
        QTest::mouseClick(button(&form, "cmdTenantAdd"), Qt::LeftButton);

        QCOMPARE(messageTexts(), QStringList{"Suite number already exists in the tenant database"});
        QCOMPARE(MessageBox::shownMessages().last().icon, MessageBox::Icon::None);
        QVERIFY(form.isVisible());
        QCOMPARE(QApplication::focusWidget(), suite);
        QCOMPARE(suite->text(), QStringLiteral("4B"));
        // The whole suite text is left selected, so the operator's next typing replaces it; the
        // correction below relies on that.
        QCOMPARE(suite->selectedText(), QStringLiteral("4B"));
        QCOMPARE(lineEdit(&form, "txtTenantFirstName")->text(), QStringLiteral("John"));
        QCOMPARE(lineEdit(&form, "txtTenantLastName")->text(), QStringLiteral("Baker"));
        QCOMPARE(storedTenants().size(), 1);

        MessageBox::clearShown();
        // Focus is still in the suite box, so 4c replaces the selection and is tidied to 4C.
        QTest::keyClicks(suite, QStringLiteral("4c")); // replaces the selected text
        QTest::mouseClick(button(&form, "cmdTenantAdd"), Qt::LeftButton);
        QCOMPARE(messageTexts(), QStringList{kAdded});
        QVERIFY(!form.isVisible());
        // Rows come back in last-name order, Adams before Baker, and john was stored as John.
        QCOMPARE(
            storedTenants(),
            (QList<Tenant>{complete(tenant("4B", "Adams")),
                           complete(tenant("4C", "Baker", {{fields::TenantFirstName, "John"}}))}));
    }

    void suiteStoredInLowerCaseIsADuplicate()
    {
        // As the browser's Enter stores it, untidied; every search would find only one of
        // the two.
        TestEnv env;
        env.installEmptyDatabase();
        // storeTenants writes past the screen's tidying, so the stored suite stays 4b.
        storeTenants({tenant("4b", "Adams")});
        frmTenant form;
        QVERIFY(showActive(&form));
        QLineEdit* suite = lineEdit(&form, "txtTenantSuiteNumber");
        typeInto(suite, QStringLiteral("4b"));
        typeInto(lineEdit(&form, "txtTenantLastName"), QStringLiteral("baker"));
        QTest::mouseClick(button(&form, "cmdTenantAdd"), Qt::LeftButton);
        // The typed 4b, tidied to 4B, still matches the stored 4b: the duplicate check ignores
        // case.
        QCOMPARE(messageTexts(), QStringList{"Suite number already exists in the tenant database"});
        QVERIFY(form.isVisible());
        QCOMPARE(QApplication::focusWidget(), suite);
        QCOMPARE(suite->selectedText(), QStringLiteral("4B"));
        // The stored row is left as it was, still in lower case.
        QCOMPARE(storedTenants(), QList<Tenant>{complete(tenant("4b", "Adams"))});
    }

    void missingFileKeepsEverythingTyped()
    {
        // No data file is installed, so Add reaches the point of opening it and fails there.
        TestEnv env;
        frmTenant form;
        QVERIFY(showActive(&form));
        typeInto(lineEdit(&form, "txtTenantSuiteNumber"), QStringLiteral("7"));
        typeInto(lineEdit(&form, "txtTenantLastName"), QStringLiteral("Green"));
        typeInto(form.findChild<QPlainTextEdit*>("txtTenantComments"), QStringLiteral("note"));
        QTest::mouseClick(button(&form, "cmdTenantAdd"), Qt::LeftButton);
        QCOMPARE(messageTexts(), QStringList{"Could not locate the database"});
        // A missing data file is Critical, while a missing required box is only Information.
        QCOMPARE(MessageBox::shownMessages().last().icon, MessageBox::Icon::Critical);
        QVERIFY(form.isVisible());
        QCOMPARE(lineEdit(&form, "txtTenantSuiteNumber")->text(), QStringLiteral("7"));
        QCOMPARE(lineEdit(&form, "txtTenantLastName")->text(), QStringLiteral("Green"));
        QCOMPARE(form.findChild<QPlainTextEdit*>("txtTenantComments")->toPlainText(),
                 QStringLiteral("note"));
        // Reporting the missing data file does not create one.
        QVERIFY(!QFile::exists(env.databasePath()));
    }

    void cancelWritesNothingAndOpensNothing()
    {
        TestEnv env;
        env.installEmptyDatabase();
        // Any connection left by setup is closed first, so the null checks below show that Cancel
        // opened nothing.
        sk::db::CloseDatabase();
        frmTenant form;
        QVERIFY(showActive(&form));
        typeInto(lineEdit(&form, "txtTenantSuiteNumber"), QStringLiteral("9"));
        typeInto(lineEdit(&form, "txtTenantLastName"), QStringLiteral("Hughes"));
        QTest::mouseClick(button(&form, "cmdCancel"), Qt::LeftButton);
        QVERIFY(!form.isVisible());
        QCOMPARE(form.result(), int(QDialog::Rejected));
        QVERIFY(MessageBox::shownMessages().isEmpty());
        QVERIFY(!sk::db::dbConnection && !sk::db::rsTenant);
        QVERIFY(storedTenants().isEmpty());
    }

    // A wrong year stops the click that would have left its box: the message, the focus
    // back in the year box, and no Add on that click.
    void wrongYearStopsTheClick()
    {
        TestEnv env;
        env.installEmptyDatabase();
        frmTenant form;
        QVERIFY(showActive(&form));
        QLineEdit* year = lineEdit(&form, "txtTenantAltParkVehYear");
        typeInto(lineEdit(&form, "txtTenantSuiteNumber"), QStringLiteral("3"));
        typeInto(lineEdit(&form, "txtTenantLastName"), QStringLiteral("Irwin"));
        typeInto(year, QStringLiteral("99"));
        // The click takes focus from the year box. The check on leaving that box shows the message
        // and stops the click before Add runs.
        QTest::mouseClick(button(&form, "cmdTenantAdd"), Qt::LeftButton);
        QCOMPARE(messageTexts(), QStringList{sk::kYearMessage});
        // QTRY_COMPARE retries while events run, until the focus is back in the year box.
        QTRY_COMPARE(QApplication::focusWidget(), year);
        // The bad year is left selected, so typing replaces it.
        QCOMPARE(year->selectedText(), QStringLiteral("99"));
        QVERIFY(form.isVisible());
        QVERIFY(storedTenants().isEmpty());

        MessageBox::clearShown();
        // 1999 replaces the selected 99 rather than making 991999.
        QTest::keyClicks(year, QStringLiteral("1999"));
        QTest::mouseClick(button(&form, "cmdTenantAdd"), Qt::LeftButton);
        QCOMPARE(messageTexts(), QStringList{kAdded});
        QCOMPARE(storedTenants().value(0).value(fields::TenantAltParkVehYear),
                 QStringLiteral("1999"));
    }

    // Alt+A moves the focus to Add as a click does, so the box left behind is tidied first,
    // and a wrong year stops it the same way.
    void accessKeyActsLikeAClick()
    {
        TestEnv env;
        env.installEmptyDatabase();
        frmTenant form;
        QVERIFY(showActive(&form));
        QLineEdit* year = lineEdit(&form, "txtTenantPrimaryParkVehYear");
        typeInto(lineEdit(&form, "txtTenantSuiteNumber"), QStringLiteral("4b"));
        typeInto(lineEdit(&form, "txtTenantLastName"), QStringLiteral("irwin"));
        typeInto(year, QStringLiteral("99"));
        // Alt+A is the access key of &Add, pressed while the bad year box still has focus.
        QTest::keyClick(year, Qt::Key_A, Qt::AltModifier);
        QTRY_VERIFY(!MessageBox::shownMessages().isEmpty()); // the button's click is animated
        // The wait lets the rest of the animated press run out, so a second message or a late add
        // would show in the checks below.
        QTest::qWait(300);
        QCOMPARE(messageTexts(), QStringList{sk::kYearMessage});
        QTRY_COMPARE(QApplication::focusWidget(), year);
        QVERIFY(form.isVisible());
        QVERIFY(storedTenants().isEmpty());

        MessageBox::clearShown();
        QTest::keyClicks(year, QStringLiteral("1999"));
        // Typed in lower case; the stored row shows ABC 1, tidied when the box was left.
        typeInto(lineEdit(&form, "txtTenantPrimaryParkVehPlateNo"), QStringLiteral("abc 1"));
        // Focus is now in the plate box, so Alt+A leaves that box and the tidying runs before Add.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::AltModifier);
        QTRY_COMPARE(messageTexts(), QStringList{kAdded});
        // Every tidied box reaches the store: 4b as 4B, irwin as Irwin, abc 1 as ABC 1.
        QCOMPARE(storedTenants().value(0),
                 complete(tenant("4B", "Irwin",
                                 {{fields::TenantPrimaryParkVehYear, "1999"},
                                  {fields::TenantPrimaryParkVehPlateNo, "ABC 1"}})));
    }

    void mainWindowOpensTheTenantScreens()
    {
        TestEnv env;
        env.installEmptyDatabase();
        storeTenants({tenant("1", "Adams")});
        frmMain w;
        QVERIFY(showActive(&w));
        // The browser and the search are dialogs of the main window, centred on it and
        // out of the task bar; Add Tenant is a window of its own.
        QStringList owners;
        // Records each modal dialog's owner: "main" for a Qt::Dialog parented on the main window,
        // "other" for another parent, "none" for no parent. Rejecting closes each one at once.
        env.onModal([&](QDialog* dialog) {
            owners.append(dialog->parentWidget() == &w && dialog->windowType() == Qt::Dialog
                              ? QStringLiteral("main")
                          : dialog->parentWidget() ? QStringLiteral("other")
                                                   : QStringLiteral("none"));
            return int(QDialog::Rejected);
        });
        // Each screen is opened twice, once by shortcut or menu and once by toolbar action, so
        // both routes must show the same title.
        QTest::keyClick(&w, Qt::Key_A, Qt::ControlModifier);
        w.toolbarAction("AddTenant")->trigger();
        QTest::keyClick(&w, Qt::Key_T, Qt::ControlModifier);
        w.toolbarAction("SearchTenant")->trigger();
        w.findChild<QAction*>("mnuTenantsRecords")->trigger();
        w.toolbarAction("TenantRecords")->trigger();
        QCOMPARE(
            env.modalTitles(),
            (QStringList{"Add Tenant Parking Record", "Add Tenant Parking Record", "Tenant Search",
                         "Tenant Search", "Tenant Parking Record", "Tenant Parking Record"}));
        // Add Tenant has no parent, which keeps it a window of its own in the task bar.
        QCOMPARE(owners, (QStringList{"none", "none", "main", "main", "main", "main"}));
    }
};

// QTEST_MAIN supplies main, which runs each private slot in turn.
QTEST_MAIN(TestTenantAdd)
#include "tst_tenantadd.moc"
