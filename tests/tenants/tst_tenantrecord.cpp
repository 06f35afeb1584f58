/*
 * Qt Test suite that drives the tenant record browser, frmTenantRecord, with simulated clicks and
 * keystrokes and checks what it shows and what it stores. Most tests follow the same path: a
 * TestEnv installs an empty database, storeTenants seeds it, and the form is loaded and shown. The
 * test then reads back the counter label, the boxes, the button state summarised by editState, the
 * stored rows, and the messages MessageBox recorded. Answers to questions are queued with
 * MessageBox::queueAnswer before the click that asks. Recorded messages pile up until
 * MessageBox::clearShown, which is why tests clear them between phases. otherDeskSets and raw
 * sqlite3 connections stand in for writers outside the form.
 */
#include "TenantTestData.h"
#include "TestEnv.h"

#include "data/Database.h"
#include "data/Fields.h"
#include "forms/BoxFields.h"
#include "forms/FieldTreatments.h"
#include "platform/MessageBox.h"
#include "tenants/TenantCommands.h"
#include "tenants/TenantFields.h"
#include "tenants/frmTenantRecord.h"

#include <QLabel>

#include <sqlite3.h>

using sk::MessageBox;
using namespace sk::test;
namespace fields = sk::fields;

namespace {
// The names are in alphabetical order, so index i gives both the name's rank and, through 101 + i,
// its suite number.
const QStringList kNames{"Adams", "Baker",  "Clark", "Davis", "Evans", "Fisher",
                         "Green", "Hughes", "Irwin", "Jones", "King",  "Lewis"};

// Twelve tenants, stored out of last-name order; suite 101 is Adams, 112 Lewis.
QList<Tenant> twelveTenants()
{
    // The loop order scrambles the rows on file: the first stored row is i = 7, suite 108 Hughes,
    // and list index 3 holds i = 0, suite 101 Adams.
    QList<Tenant> list;
    for (int i : {7, 2, 11, 0, 5, 9, 1, 3, 10, 4, 8, 6})
        list.append(tenant(QString::number(101 + i), kNames[i]));
    return list;
}

// Reads the record counter label, for example "Tenant Record: 5 of 12", or just "Tenant Record:"
// before any load.
QString counter(QWidget* form)
{
    return form->findChild<QLabel*>("lblRecordNumber")->text();
}

// Reads the last-name box, which the tests use to tell which tenant is on screen.
QString lastName(QWidget* form)
{
    return lineEdit(form, "txtTenantLastName")->text();
}

// The four navigation buttons take index 0 to 3: First, Prev, Next and Last, as screenAsDesigned
// checks from their captions.
void navigate(frmTenantRecord& form, int index)
{
    QTest::mouseClick(form.cmdNavigate[index], Qt::LeftButton);
}

// The buttons' state: "saved", "unsaved", or "none" (nothing left to show).
QString editState(frmTenantRecord& form)
{
    // Each named state needs one exact combination of UpDate enabled and default, Delete enabled,
    // and all four navigation buttons on or off. A disabled Cancel is reported first, whatever the
    // other buttons show.
    QPushButton* update = button(&form, "cmdUpdate");
    QPushButton* del = button(&form, "cmdDelete");
    if (!button(&form, "cmdExit")->isEnabled())
        return QStringLiteral("cancel disabled");
    QStringList navigation;
    for (QPushButton* b : form.cmdNavigate)
        navigation.append(b->isEnabled() ? QStringLiteral("on") : QStringLiteral("off"));
    const QString nav = navigation.join(QLatin1Char(','));
    if (!update->isEnabled() && !update->isDefault() && del->isEnabled() && nav == "on,on,on,on")
        return QStringLiteral("saved");
    if (update->isEnabled() && update->isDefault() && !del->isEnabled() && nav == "off,off,off,off")
        return QStringLiteral("unsaved");
    if (!update->isEnabled() && !del->isEnabled() && nav == "off,off,off,off")
        return QStringLiteral("none");
    // No named pattern matched, so the raw flags are spelled out and a failing QCOMPARE shows what
    // the buttons really were.
    return QStringLiteral("update %1 default %2 delete %3 navigation %4")
        .arg(update->isEnabled())
        .arg(update->isDefault())
        .arg(del->isEnabled())
        .arg(nav);
}

// The delete confirmation the form is expected to raise: a question with Yes and No, where No is
// the default.
MessageBox::Shown deleteQuestion()
{
    return {MessageBox::title(), QStringLiteral("Are you sure you want to delete this record?"),
            MessageBox::Icon::Question, MessageBox::Buttons::YesNo, MessageBox::Button::No};
}

// Compares all five recorded fields, so QVERIFY(a == b) can check a whole recorded message against
// deleteQuestion.
bool operator==(const MessageBox::Shown& a, const MessageBox::Shown& b)
{
    return a.title == b.title && a.text == b.text && a.icon == b.icon && a.buttons == b.buttons &&
           a.defaultButton == b.defaultButton;
}

// Another desk: sets a field of the suite's tenant and saves, on a connection of its own.
void otherDeskSets(const QString& suite, const QString& field, const QString& value)
{
    // A separate connection, so the write goes through independently of the connection the form
    // has open, much as a second workstation would.
    auto connection = privateConnection();
    sk::Recordset rs;
    rs.open(fields::TenantTable, connection, sk::Recordset::CommandType::Table);
    // Moves the recordset to the row whose suite number matches. eof afterwards means no such
    // suite.
    rs.find(sk::criterion(fields::TenantSuiteNo, suite));
    // qFatal ends the whole test run, because a missing suite means the test's own setup is wrong.
    if (rs.eof())
        qFatal("no suite %s", qPrintable(suite));
    // Only the one field is changed, then written back, so the form's copy of the row is now
    // stale.
    rs.setValue(field, value);
    rs.update();
}

// Finds the box bound to the given field in tenantBoxFields and returns its text. "<no box>"
// cannot equal a stored value, so a field without a box fails the comparison visibly.
QString boxTextOf(QWidget* form, const QString& field)
{
    for (const auto& [name, boxField] : sk::forms::tenantBoxFields()) {
        if (boxField == field)
            return sk::tenants::boxText(form->findChild<QWidget*>(name));
    }
    return QStringLiteral("<no box>");
}

// Used by both the update and the delete tests, so the two refusals must show the same wording.
const QString kChangedAtAnotherDesk =
    QStringLiteral("This tenant was changed at another desk since you opened it. Nothing was "
                   "saved; close the record and open it again.");
} // namespace

// Each private slot is one test case; QTEST_MAIN runs them in declaration order, and each builds
// its own TestEnv and database.
class TestTenantRecord : public QObject {
    Q_OBJECT

private slots:
    void screenAsDesigned()
    {
        TestEnv env;
        env.installEmptyDatabase();
        storeTenants({tenant("1", "Adams")});
        frmTenantRecord form;
        // Before load the counter has no numbers yet, only its fixed caption.
        QCOMPARE(counter(&form), QStringLiteral("Tenant Record:"));
        // load returns true here because one tenant is on file. showActive then makes the form the
        // active window so focus and key clicks behave as for a real operator.
        QVERIFY(form.load());
        QVERIFY(showActive(&form));
        QCOMPARE(form.windowTitle(), QStringLiteral("Tenant Parking Record"));
        QCOMPARE(QApplication::focusWidget(), lineEdit(&form, "txtTenantSuiteNumber"));
        // The form offers neither a minimize nor a maximize button.
        QVERIFY(!(form.windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));

        QStringList captions;
        for (QPushButton* b : form.cmdNavigate)
            captions.append(b->text());
        QCOMPARE(captions, (QStringList{"<< First", "< Prev", "Next >", "Last >>"}));
        QCOMPARE(button(&form, "cmdUpdate")->text(), QStringLiteral("UpDate"));
        QCOMPARE(button(&form, "cmdDelete")->text(), QStringLiteral("Delete"));
        QCOMPARE(button(&form, "cmdExit")->text(), QStringLiteral("&Cancel"));
        QCOMPARE(lineEdit(&form, "txtTenantLastName")->maxLength(), 30);
        QCOMPARE(lineEdit(&form, "txtTenantPhoneNumber")->maxLength(), 12);
        QCOMPARE(lineEdit(&form, "txtTenantAltParkVehYear")->maxLength(), 4);

        // Tab order: the eighteen boxes, the navigation row, UpDate is disabled, Delete,
        // Cancel.
        lineEdit(&form, "txtTenantSuiteNumber")->setFocus();
        // 24 presses: the 17 boxes after the suite box, the four navigation buttons, Delete and
        // Cancel, then one more to wrap back to the suite box. The disabled UpDate is skipped.
        QStringList visited;
        for (int i = 0; i < 24; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited.append(QApplication::focusWidget()->objectName());
        }
        QCOMPARE(visited, (QStringList{"txtTenantFirstName",
                                       "txtTenantLastName",
                                       "txtTenantOtherFirstName",
                                       "txtTenantOtherLastName",
                                       "txtTenantPhoneNumber",
                                       "txtTenantSecurityCode",
                                       "txtTenantPrimaryParkStallNo",
                                       "txtTenantPrimaryParkVehPlateNo",
                                       "txtTenantPrimaryParkStallVehColor",
                                       "txtTenantPrimaryParkVehMake",
                                       "txtTenantPrimaryParkVehYear",
                                       "txtTenantAltParkStallNo",
                                       "txtTenantAltParkVehPlateNo",
                                       "txtTenantAltParkVehColor",
                                       "txtTenantAltParkVehMake",
                                       "txtTenantAltParkVehYear",
                                       "txtTenantComments",
                                       "cmdNavigate_0",
                                       "cmdNavigate_1",
                                       "cmdNavigate_2",
                                       "cmdNavigate_3",
                                       "cmdDelete",
                                       "cmdExit",
                                       "txtTenantSuiteNumber"}));
        // The whole check of the screen raises no message at all.
        QVERIFY(MessageBox::shownMessages().isEmpty());
    }

    void pagingThroughTwelve()
    {
        TestEnv env;
        env.installEmptyDatabase();
        QList<Tenant> all = twelveTenants();
        // Index 3 is Adams, suite 101, the first tenant in last-name order. It is replaced by a
        // fully filled record so every box has a known value to compare.
        all[3] = complete(tenant("101", "Adams",
                                 {{fields::TenantFirstName, "Ann"},
                                  {fields::TenantComments, "line one\nline two"},
                                  {fields::TenantPrimaryParkVehColor, "Dark Blue"},
                                  {fields::TenantAltParkVehYear, "1999"}}));
        storeTenants(all);
        frmTenantRecord form;
        QVERIFY(form.load());
        QVERIFY(showActive(&form));
        QCOMPARE(counter(&form), QStringLiteral("Tenant Record: 1 of 12"));
        // The first tenant in last-name order, every field in its box.
        for (const auto& [boxName, field] : sk::forms::tenantBoxFields()) {
            QWidget* box = form.findChild<QWidget*>(boxName);
            const QString shown = qobject_cast<QLineEdit*>(box)
                                      ? qobject_cast<QLineEdit*>(box)->text()
                                      : qobject_cast<QPlainTextEdit*>(box)->toPlainText();
            QCOMPARE(shown, all[3].value(field));
        }
        QCOMPARE(editState(form), QStringLiteral("saved"));

        navigate(form, 1); // < Prev on the first: no wrap-around
        QCOMPARE(counter(&form), QStringLiteral("Tenant Record: 1 of 12"));
        QCOMPARE(lastName(&form), QStringLiteral("Adams"));
        // Navigation puts the focus back on the suite box even when the button could not move.
        QCOMPARE(QApplication::focusWidget(), lineEdit(&form, "txtTenantSuiteNumber"));
        navigate(form, 2);
        QCOMPARE(counter(&form), QStringLiteral("Tenant Record: 2 of 12"));
        QCOMPARE(lastName(&form), QStringLiteral("Baker"));
        // Baker has no first name, so the box must be empty rather than still showing Adams's
        // "Ann".
        QCOMPARE(lineEdit(&form, "txtTenantFirstName")->text(), QString());
        navigate(form, 3);
        QCOMPARE(counter(&form), QStringLiteral("Tenant Record: 12 of 12"));
        QCOMPARE(lastName(&form), QStringLiteral("Lewis"));
        // Suite 112 confirms that Last reached Lewis, the twelfth name, while the counter reads 12
        // of 12.
        QCOMPARE(lineEdit(&form, "txtTenantSuiteNumber")->text(), QStringLiteral("112"));
        navigate(form, 2); // Next > on the last
        QCOMPARE(counter(&form), QStringLiteral("Tenant Record: 12 of 12"));
        QCOMPARE(lastName(&form), QStringLiteral("Lewis"));
        navigate(form, 1);
        QCOMPARE(counter(&form), QStringLiteral("Tenant Record: 11 of 12"));
        QCOMPARE(lastName(&form), QStringLiteral("King"));
        navigate(form, 0);
        QCOMPARE(counter(&form), QStringLiteral("Tenant Record: 1 of 12"));
        // The comment's line break survives the round trip through the multi-line box.
        QCOMPARE(form.findChild<QPlainTextEdit*>("txtTenantComments")->toPlainText(),
                 QStringLiteral("line one\nline two"));
        QCOMPARE(editState(form), QStringLiteral("saved"));
        QVERIFY(MessageBox::shownMessages().isEmpty());
    }

    void anyRealChangeLocksTheRecord()
    {
        TestEnv env;
        env.installEmptyDatabase();
        storeTenants({tenant("4B", "mcdonald"), tenant("5", "Zeta")});
        // A fresh form for each box, so every keystroke starts from the saved state and locks the
        // record on its own.
        for (const auto& [boxName, field] : sk::forms::tenantBoxFields()) {
            frmTenantRecord form;
            QVERIFY(form.load());
            QVERIFY(showActive(&form));
            QWidget* box = form.findChild<QWidget*>(boxName);
            box->setFocus();
            // A single "7" keystroke counts as a change in every box, and Cancel stays available
            // to discard it.
            QTest::keyClick(box, Qt::Key_7);
            QVERIFY2(editState(form) == "unsaved", qPrintable(boxName));
            QVERIFY(button(&form, "cmdExit")->isEnabled());
        }

        frmTenantRecord form;
        QVERIFY(form.load());
        QVERIFY(showActive(&form));
        // Passing through boxes whose treatment leaves the text as it is changes nothing.
        QLineEdit* suite = lineEdit(&form, "txtTenantSuiteNumber");
        suite->setFocus();
        QTest::keyClick(suite, Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), lineEdit(&form, "txtTenantLastName"));
        QCOMPARE(editState(form), QStringLiteral("saved"));
        // Leaving a name the treatment rewrites is a change, although nothing was typed.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // The stored "mcdonald" is capitalised on leaving the box, and that rewrite alone makes
        // the record unsaved.
        QCOMPARE(lastName(&form), QStringLiteral("Mcdonald"));
        QCOMPARE(editState(form), QStringLiteral("unsaved"));
    }

    void enterSavesAsTyped()
    {
        TestEnv env;
        env.installEmptyDatabase();
        storeTenants({tenant("1", "Adams"), tenant("2", "Baker")});
        frmTenantRecord form;
        QVERIFY(form.load());
        QVERIFY(showActive(&form));
        QLineEdit* last = lineEdit(&form, "txtTenantLastName");

        // Saved: Enter and Esc do nothing.
        QTest::keyClick(last, Qt::Key_Return);
        QTest::keyClick(last, Qt::Key_Escape);
        QVERIFY(form.isVisible());
        QCOMPARE(editState(form), QStringLiteral("saved"));

        // The form shows Adams first, so this renames Adams to the untidied "smith".
        typeInto(last, QStringLiteral("smith"));
        QCOMPARE(editState(form), QStringLiteral("unsaved"));
        QTest::keyClick(last, Qt::Key_Return);
        // UpDate was the default button; the box kept the focus, so it was not tidied.
        QCOMPARE(editState(form), QStringLiteral("saved"));
        QCOMPARE(QApplication::focusWidget(), last);
        // The renamed row is now second on file behind Baker, stored exactly as typed in lower
        // case.
        QCOMPARE(storedTenants().value(0).value(fields::TenantLastName), QStringLiteral("Baker"));
        QCOMPARE(storedTenants().value(1).value(fields::TenantLastName), QStringLiteral("smith"));
        QVERIFY(MessageBox::shownMessages().isEmpty());

        // Clicking UpDate takes the focus from the box, which tidies it first.
        typeInto(last, QStringLiteral("jones"));
        // The mouse click moves the focus, so "jones" is capitalised before the save writes
        // "Jones".
        QTest::mouseClick(button(&form, "cmdUpdate"), Qt::LeftButton);
        QCOMPARE(editState(form), QStringLiteral("saved"));
        QCOMPARE(storedTenants().value(1).value(fields::TenantLastName), QStringLiteral("Jones"));
    }

    void updateValidatesAndKeepsThePlace()
    {
        TestEnv env;
        env.installEmptyDatabase();
        storeTenants({tenant("1", "Adams"), tenant("2", "Baker"), tenant("3", "Clark")});
        frmTenantRecord form;
        QVERIFY(form.load());
        QVERIFY(showActive(&form));
        QLineEdit* suite = lineEdit(&form, "txtTenantSuiteNumber");
        QLineEdit* last = lineEdit(&form, "txtTenantLastName");
        QPushButton* update = button(&form, "cmdUpdate");

        // The suite box is emptied. The validation message below shows UpDate then refuses the
        // save.
        typeInto(suite, QString());
        QTest::keyClick(suite, Qt::Key_Backspace);
        QTest::mouseClick(update, Qt::LeftButton);
        // Suite number is checked before last name and reported with an Information icon. The
        // focus goes back to the box that failed.
        QCOMPARE(messageTexts(), QStringList{"You must enter the Tenant Suite Number"});
        QCOMPARE(MessageBox::shownMessages().last().icon, MessageBox::Icon::Information);
        QCOMPARE(QApplication::focusWidget(), suite);
        QCOMPARE(editState(form), QStringLiteral("unsaved"));

        MessageBox::clearShown();
        typeInto(suite, QStringLiteral("9"));
        typeInto(last, QString());
        // The suite now holds "9", so this time the last-name check is the one that fails.
        QTest::keyClick(last, Qt::Key_Delete);
        QTest::mouseClick(update, Qt::LeftButton);
        QCOMPARE(messageTexts(), QStringList{"You must enter the Tenants Last Name"});
        QCOMPARE(QApplication::focusWidget(), last);
        QCOMPARE(editState(form), QStringLiteral("unsaved"));
        // Neither refused save touched the stored row.
        QCOMPARE(storedTenants().value(0), complete(tenant("1", "Adams")));

        // A suite number of one blank is filled; the renamed tenant keeps its place.
        MessageBox::clearShown();
        typeInto(suite, QStringLiteral(" "));
        // The last-name treatment capitalises "zeta" to "Zeta", as the check on the box below
        // confirms.
        typeInto(last, QStringLiteral("zeta"));
        QTest::mouseClick(update, Qt::LeftButton);
        QVERIFY(MessageBox::shownMessages().isEmpty());
        QCOMPARE(editState(form), QStringLiteral("saved"));
        // The renamed tenant stays at 1 of 3 even though "Zeta" now sorts last. The open form
        // keeps the order it loaded.
        QCOMPARE(counter(&form), QStringLiteral("Tenant Record: 1 of 3"));
        QCOMPARE(last->text(), QStringLiteral("Zeta"));
        // Next from there still reaches Baker, position 2 in the loaded order.
        navigate(form, 2);
        QCOMPARE(lastName(&form), QStringLiteral("Baker"));
        QCOMPARE(counter(&form), QStringLiteral("Tenant Record: 2 of 3"));
        // On file, the saved row holds the one-blank suite and is last in the stored list.
        QCOMPARE(storedTenants().last(), complete(tenant(" ", "Zeta")));

        // The new order counts from the next opening.
        frmTenantRecord again;
        QVERIFY(again.load());
        // A fresh load sorts again, so Baker is now first.
        QCOMPARE(lastName(&again), QStringLiteral("Baker"));
    }

    void duplicateSuiteOnUpdate()
    {
        TestEnv env;
        env.installEmptyDatabase();
        storeTenants({tenant("1", "Adams"), tenant("2", "Baker")});
        frmTenantRecord form;
        QVERIFY(form.load());
        QVERIFY(showActive(&form));
        QLineEdit* suite = lineEdit(&form, "txtTenantSuiteNumber");
        // "2" is Baker's suite, so saving Adams with it must be refused.
        typeInto(suite, QStringLiteral("2"));
        QTest::mouseClick(button(&form, "cmdUpdate"), Qt::LeftButton);
        // The duplicate message carries no icon, unlike the Information icon of the empty-field
        // checks.
        QCOMPARE(messageTexts(), QStringList{"Suite number already exists in the tenant database"});
        QCOMPARE(MessageBox::shownMessages().last().icon, MessageBox::Icon::None);
        QCOMPARE(QApplication::focusWidget(), suite);
        // The duplicate suite is left selected, so the next keystroke replaces it. That is how the
        // "3" below becomes the whole new suite number.
        QCOMPARE(suite->selectedText(), QStringLiteral("2"));
        QCOMPARE(editState(form), QStringLiteral("unsaved"));
        QCOMPARE(storedTenants().value(0), complete(tenant("1", "Adams")));

        // The retry writes the boxes again over the failed edit.
        MessageBox::clearShown();
        QTest::keyClicks(suite, QStringLiteral("3"));
        QTest::mouseClick(button(&form, "cmdUpdate"), Qt::LeftButton);
        QVERIFY(MessageBox::shownMessages().isEmpty());
        QCOMPARE(editState(form), QStringLiteral("saved"));
        // The retry saves Adams with suite 3; Baker keeps suite 2.
        QCOMPARE(storedTenants(),
                 (QList<Tenant>{complete(tenant("3", "Adams")), complete(tenant("2", "Baker"))}));
    }

    // Every search ignores letter case: a suite differing from another's only in case could
    // not be found, so it is a duplicate too, also when Enter saves it untidied.
    void suiteInAnotherCaseIsADuplicate_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enter");
        QTest::addColumn<QString>("selected");
        // Enter saves without tidying, so the lower-case "4b" is what stays selected. The second
        // row types "4B" against a stored "4b" and saves with UpDate.
        QTest::newRow("Enter in the suite box") << "4B"
                                                << "4b" << true << "4b";
        QTest::newRow("UpDate, stored in lower case") << "4b"
                                                      << "4B" << false << "4B";
    }

    void suiteInAnotherCaseIsADuplicate()
    {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(bool, enter);
        QFETCH(QString, selected);
        TestEnv env;
        env.installEmptyDatabase();
        // Baker holds the suite that the typed value differs from only in letter case.
        storeTenants({tenant("1", "Adams"), tenant(stored, "Baker")});
        frmTenantRecord form;
        QVERIFY(form.load());
        QVERIFY(showActive(&form));
        QLineEdit* suite = lineEdit(&form, "txtTenantSuiteNumber");
        typeInto(suite, typed);
        if (enter)
            QTest::keyClick(suite, Qt::Key_Return);
        else
            QTest::mouseClick(button(&form, "cmdUpdate"), Qt::LeftButton);
        QCOMPARE(messageTexts(), QStringList{"Suite number already exists in the tenant database"});
        QCOMPARE(QApplication::focusWidget(), suite);
        QCOMPARE(suite->selectedText(), selected);
        QCOMPARE(editState(form), QStringLiteral("unsaved"));
        // Neither row changes when the duplicate is refused.
        QCOMPARE(storedTenants(), (QList<Tenant>{complete(tenant("1", "Adams")),
                                                 complete(tenant(stored, "Baker"))}));
    }

    // Two desks on one tenant: the second save is refused with the message, and every text
    // the operator typed stays on screen to be copied.
    void aTenantChangedAtAnotherDeskIsNotOverwritten_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::newRow("phone") << QString(fields::TenantPhoneNo) << "555-0101";
        QTest::newRow("suite") << QString(fields::TenantSuiteNo) << "1A";
        // A last name that differs only in letter case still counts as a change by another desk,
        // so the comparison here is case-sensitive although searches are not.
        QTest::newRow("last name, letter case only") << QString(fields::TenantLastName) << "ADAMS";
        QTest::newRow("comments") << QString(fields::TenantComments) << "Moved out";
    }
    void aTenantChangedAtAnotherDeskIsNotOverwritten()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        TestEnv env;
        env.installEmptyDatabase();
        storeTenants({tenant("1", "Adams"), tenant("2", "Baker")});
        frmTenantRecord form;
        QVERIFY(form.load());
        QVERIFY(showActive(&form));
        // The other desk writes after this form has loaded, so the form's copy of tenant 1 is out
        // of date.
        otherDeskSets("1", field, value);
        // Snapshot of the row as the other desk left it, so the tests below can check that it
        // survives untouched.
        const Tenant theirs = storedTenants().value(0);
        QCOMPARE(theirs.value(field), value);

        // Edits in a single-line box, a vehicle box and the multi-line comments, so every kind of
        // box is checked for keeping its text.
        typeInto(lineEdit(&form, "txtTenantFirstName"), QStringLiteral("Ann"));
        typeInto(lineEdit(&form, "txtTenantPrimaryParkVehPlateNo"), QStringLiteral("ABC123"));
        auto* comments = form.findChild<QPlainTextEdit*>(QStringLiteral("txtTenantComments"));
        typeInto(comments, QStringLiteral("Typed here"));
        QTest::mouseClick(button(&form, "cmdUpdate"), Qt::LeftButton);

        QCOMPARE(messageTexts(), QStringList{kChangedAtAnotherDesk});
        QCOMPARE(MessageBox::shownMessages().first().icon, MessageBox::Icon::Exclamation);
        // The refused save leaves the other desk's row exactly as it was.
        QCOMPARE(storedTenants().value(0), theirs);
        QCOMPARE(lineEdit(&form, "txtTenantFirstName")->text(), QStringLiteral("Ann"));
        QCOMPARE(lineEdit(&form, "txtTenantPrimaryParkVehPlateNo")->text(),
                 QStringLiteral("ABC123"));
        QCOMPARE(comments->toPlainText(), QStringLiteral("Typed here"));
        // The last-name box still shows what was loaded, not the other desk's value, even in the
        // letter-case row.
        QCOMPARE(lastName(&form), QStringLiteral("Adams"));
        QCOMPARE(editState(form), QStringLiteral("unsaved"));

        // Pressed again, it is refused again: nothing is ever saved over their change.
        MessageBox::clearShown();
        QTest::mouseClick(button(&form, "cmdUpdate"), Qt::LeftButton);
        QCOMPARE(messageTexts(), QStringList{kChangedAtAnotherDesk});
        QCOMPARE(storedTenants().value(0), theirs);
        // Cancel closes this form, so the next form starts from its own fresh read.
        button(&form, "cmdExit")->click();

        // Opened again, the record shows their change, and saves one after another go
        // through: each compares with the one before, not with the first reading.
        MessageBox::clearShown();
        frmTenantRecord again;
        QVERIFY(again.load());
        QVERIFY(showActive(&again));
        QCOMPARE(boxTextOf(&again, field), value);
        // Two saves in a row both succeed. The second could only pass if the first replaced the
        // form's remembered copy with "Ann".
        for (const QString& first : {QStringLiteral("Ann"), QStringLiteral("Anne")}) {
            typeInto(lineEdit(&again, "txtTenantFirstName"), first);
            QTest::mouseClick(button(&again, "cmdUpdate"), Qt::LeftButton);
            QCOMPARE(messageTexts(), QStringList());
            QCOMPARE(editState(again), QStringLiteral("saved"));
            QCOMPARE(storedTenants().value(0).value(fields::TenantFirstName), first);
        }
        // The other desk's field is still intact after both saves.
        QCOMPARE(storedTenants().value(0).value(field), value);
    }

    // A delete of a tenant another desk changed meanwhile is refused the same way: the
    // operator decided on what the screen showed, not on what the other desk wrote.
    void deletingATenantChangedAtAnotherDeskIsRefused()
    {
        TestEnv env;
        env.installEmptyDatabase();
        storeTenants({tenant("1", "Adams"), tenant("2", "Baker")});
        frmTenantRecord form;
        QVERIFY(form.load());
        QVERIFY(showActive(&form));
        // Any field changed by another desk is enough; here it is the primary plate.
        otherDeskSets("1", fields::TenantPrimaryParkVehPlateNo, "NEW1");

        // The Yes is queued before the click so the confirmation gets its answer. The refusal
        // comes only after the operator has agreed.
        MessageBox::queueAnswer(MessageBox::Button::Yes);
        QTest::mouseClick(button(&form, "cmdDelete"), Qt::LeftButton);
        QCOMPARE(messageTexts(), (QStringList{"Are you sure you want to delete this record?",
                                              kChangedAtAnotherDesk}));
        // Both tenants remain, and the form stays on Adams at 1 of 2.
        QCOMPARE(storedTenants().size(), 2);
        QCOMPARE(lastName(&form), QStringLiteral("Adams"));
        QCOMPARE(counter(&form), QStringLiteral("Tenant Record: 1 of 2"));
    }

    void deleteAskedAndAnswered()
    {
        TestEnv env;
        env.installEmptyDatabase();
        storeTenants(twelveTenants());
        frmTenantRecord form;
        QVERIFY(form.load());
        QVERIFY(showActive(&form));
        // Four Nexts from Adams at 1 step through Baker, Clark and Davis to Evans at 5.
        for (int i = 0; i < 4; ++i)
            navigate(form, 2);
        QCOMPARE(lastName(&form), QStringLiteral("Evans"));

        // No: nothing but the focus changes.
        button(&form, "cmdDelete")->setFocus();
        MessageBox::queueAnswer(MessageBox::Button::No);
        QTest::mouseClick(button(&form, "cmdDelete"), Qt::LeftButton);
        QCOMPARE(MessageBox::shownMessages().size(), 1);
        // The recorded question must match deleteQuestion in every field, including the No
        // default.
        QVERIFY(MessageBox::shownMessages().first() == deleteQuestion());
        QCOMPARE(storedTenants().size(), 12);
        QCOMPARE(counter(&form), QStringLiteral("Tenant Record: 5 of 12"));
        QCOMPARE(QApplication::focusWidget(), lineEdit(&form, "txtTenantSuiteNumber"));

        // Yes in the middle: the tenant that followed.
        MessageBox::queueAnswer(MessageBox::Button::Yes);
        QTest::mouseClick(button(&form, "cmdDelete"), Qt::LeftButton);
        // After deleting the fifth of twelve, the former sixth, Fisher, moves up to position 5 of
        // 11.
        QCOMPARE(lastName(&form), QStringLiteral("Fisher"));
        QCOMPARE(counter(&form), QStringLiteral("Tenant Record: 5 of 11"));
        QCOMPARE(editState(form), QStringLiteral("saved"));
        QStringList remaining;
        for (const Tenant& t : storedTenants())
            remaining.append(t.value(fields::TenantLastName));
        // The remaining rows are the alphabetical names without Evans, whatever order they were
        // stored in.
        QStringList expected = kNames;
        expected.removeAll("Evans");
        QCOMPARE(remaining, expected);

        // Yes on the last: read afresh, the new last one.
        navigate(form, 3);
        MessageBox::queueAnswer(MessageBox::Button::Yes);
        QTest::mouseClick(button(&form, "cmdDelete"), Qt::LeftButton);
        QCOMPARE(lastName(&form), QStringLiteral("King"));
        QCOMPARE(counter(&form), QStringLiteral("Tenant Record: 10 of 10"));
        navigate(form, 0);
        QCOMPARE(lastName(&form), QStringLiteral("Adams"));
        QCOMPARE(storedTenants().size(), 10);
        // Each Delete asked once (No, Yes, Yes) and no other message appeared.
        QCOMPARE(MessageBox::shownMessages().size(), 3); // the three questions only
    }

    void deletingTheOnlyTenantLeavesAnEmptyRecord()
    {
        TestEnv env;
        env.installEmptyDatabase();
        // A comment is set so the multi-line box has text that must be cleared too.
        storeTenants({tenant("1", "Adams", {{fields::TenantComments, "gone"}})});
        {
            frmTenantRecord form;
            QVERIFY(form.load());
            QVERIFY(showActive(&form));
            MessageBox::queueAnswer(MessageBox::Button::Yes);
            QTest::mouseClick(button(&form, "cmdDelete"), Qt::LeftButton);
            QCOMPARE(MessageBox::shownMessages().size(), 1); // the question, no error
            QVERIFY(storedTenants().isEmpty());
            for (const auto& [boxName, field] : sk::forms::tenantBoxFields()) {
                QWidget* box = form.findChild<QWidget*>(boxName);
                auto* line = qobject_cast<QLineEdit*>(box);
                // Every box, single-line or multi-line, is empty once nothing is left.
                QVERIFY2(line ? line->text().isEmpty()
                              : qobject_cast<QPlainTextEdit*>(box)->toPlainText().isEmpty(),
                         qPrintable(boxName));
            }
            QCOMPARE(counter(&form), QStringLiteral("Tenant Record: 0 of 0"));
            // With no tenant left, UpDate, Delete and all navigation are off, while Cancel still
            // works.
            QCOMPARE(editState(form), QStringLiteral("none"));
            // Nothing to save into: typing does not offer UpDate.
            typeInto(lineEdit(&form, "txtTenantLastName"), QStringLiteral("x"));
            QCOMPARE(editState(form), QStringLiteral("none"));
            QTest::mouseClick(button(&form, "cmdExit"), Qt::LeftButton);
            QVERIFY(!form.isVisible());
            // Cancel has released the shared database connection.
            QVERIFY(!sk::db::dbConnection);
        }
        MessageBox::clearShown();
        // The table is now empty, so opening the browser only reports that and never shows a modal
        // form.
        sk::commands::showTenantRecords(nullptr);
        QCOMPARE(messageTexts(), QStringList{"The database appears to be empty"});
        QVERIFY(env.modalTitles().isEmpty());
    }

    void nothingToShowMeansNotShown()
    {
        TestEnv env;
        // No database has been installed yet, so the open fails with a Critical message.
        sk::commands::showTenantRecords(nullptr); // no data file
        QCOMPARE(messageTexts(), QStringList{"Could not locate the database"});
        QCOMPARE(MessageBox::shownMessages().last().icon, MessageBox::Icon::Critical);
        // The failed open did not create the file.
        QVERIFY(!QFile::exists(env.databasePath()));

        MessageBox::clearShown();
        env.installEmptyDatabase();
        sk::commands::showTenantRecords(nullptr);
        QCOMPARE(messageTexts(), QStringList{"The database appears to be empty"});
        QCOMPARE(MessageBox::shownMessages().last().icon, MessageBox::Icon::Information);
        QVERIFY(env.modalTitles().isEmpty());

        // The next opening tries again.
        MessageBox::clearShown();
        storeTenants({tenant("1", "Adams")});
        QString shown;
        // The hook replaces running the dialog modally. It reads the counter the opened form shows
        // and rejects it, so the call returns instead of waiting.
        env.onModal([&](QDialog* dialog) {
            shown = counter(dialog);
            return int(QDialog::Rejected);
        });
        sk::commands::showTenantRecords(nullptr);
        // The attempt after the empty-table message succeeds, so that failure was not remembered.
        QCOMPARE(shown, QStringLiteral("Tenant Record: 1 of 1"));
        QVERIFY(MessageBox::shownMessages().isEmpty());
    }

    void cancelDiscardsAndClosesTheDatabase()
    {
        TestEnv env;
        env.installEmptyDatabase();
        storeTenants({tenant("1", "Adams")});
        {
            frmTenantRecord form;
            QVERIFY(form.load());
            QVERIFY(showActive(&form));
            // The unsaved "Zed" is abandoned by Cancel, not saved.
            typeInto(lineEdit(&form, "txtTenantFirstName"), QStringLiteral("Zed"));
            QTest::mouseClick(button(&form, "cmdExit"), Qt::LeftButton);
            QVERIFY(!form.isVisible());
            // Cancel hides the form and releases both the connection and the tenant recordset.
            QVERIFY(!sk::db::dbConnection && !sk::db::rsTenant);
        }
        QCOMPARE(storedTenants(), QList<Tenant>{complete(tenant("1", "Adams"))});
        QVERIFY(MessageBox::shownMessages().isEmpty());
        frmTenantRecord again;
        QVERIFY(again.load());
        // A fresh load shows the stored empty first name, so "Zed" was never written.
        QCOMPARE(lineEdit(&again, "txtTenantFirstName")->text(), QString());
    }

    // Another program holding the file locked: the browser's own handler reports the
    // failure with its code, description and source, and nothing is rolled back.
    void lockedFileOnUpdateAndDelete()
    {
        SK_DATA_FILE_ONLY("another program's lock on the file");
        TestEnv env;
        env.installEmptyDatabase();
        storeTenants({tenant("1", "Adams"), tenant("2", "Baker")});
        frmTenantRecord form;
        QVERIFY(form.load());
        QVERIFY(showActive(&form));

        sqlite3* other = nullptr;
        // A second, independent sqlite3 connection opens the same file and takes an exclusive
        // transaction, which keeps the form's writes out until it ends.
        QCOMPARE(sqlite3_open(qPrintable(env.databasePath()), &other), SQLITE_OK);
        QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

        typeInto(lineEdit(&form, "txtTenantFirstName"), QStringLiteral("Ann"));
        QTest::mouseClick(button(&form, "cmdUpdate"), Qt::LeftButton);
        QCOMPARE(MessageBox::shownMessages().size(), 1);
        const MessageBox::Shown failed = MessageBox::shownMessages().first();
        QCOMPARE(failed.icon, MessageBox::Icon::Critical);
        // The report starts with the error code and puts Description and Source on their own
        // CRLF-separated lines.
        QVERIFY2(failed.text.startsWith("Error Code: 5\r\nDescription: "), qPrintable(failed.text));
        QVERIFY(failed.text.contains("\r\nSource: "));
        // The failed save leaves the record unsaved and the typed "Ann" in its box, ready to
        // retry.
        QCOMPARE(editState(form), QStringLiteral("unsaved"));
        QCOMPARE(lineEdit(&form, "txtTenantFirstName")->text(), QStringLiteral("Ann"));

        // Once the lock is gone the same UpDate goes through.
        QCOMPARE(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        MessageBox::clearShown();
        QTest::mouseClick(button(&form, "cmdUpdate"), Qt::LeftButton);
        QVERIFY(MessageBox::shownMessages().isEmpty());
        QCOMPARE(storedTenants().value(0).value(fields::TenantFirstName), QStringLiteral("Ann"));

        // The lock is taken again, this time against a delete.
        QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        MessageBox::queueAnswer(MessageBox::Button::Yes);
        QTest::mouseClick(button(&form, "cmdDelete"), Qt::LeftButton);
        // Two messages: the confirmation, then the error report for the blocked delete.
        QCOMPARE(MessageBox::shownMessages().size(), 2);
        QVERIFY(MessageBox::shownMessages().last().text.startsWith("Error Code: 5\r\n"));
        QCOMPARE(lastName(&form), QStringLiteral("Adams"));
        QCOMPARE(counter(&form), QStringLiteral("Tenant Record: 1 of 2"));
        // The failed delete leaves Adams on screen at 1 of 2, still in the saved state.
        QCOMPARE(editState(form), QStringLiteral("saved"));
        // ROLLBACK ends the exclusive transaction without writing, and closing the handle lets the
        // last check read the file.
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        QCOMPARE(storedTenants().size(), 2);
    }

    // What the search hands the browser: the first match in last-name order, the alternate
    // field only when the first matched nothing and only when there is one, the value
    // exactly as given; nothing found and failures told and not shown.
    void loadFindsWhatItIsAskedFor_data()
    {
        QTest::addColumn<bool>("tenantsOnFile");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("alternateField");
        QTest::addColumn<QString>("value");
        QTest::addColumn<sk::tenants::LoadResult>("result");
        // For a shown result, the counter and last name joined by one space. Otherwise, the start
        // of the one message expected.
        QTest::addColumn<QString>("shown"); // counter and last name, or the message
        using R = sk::tenants::LoadResult;
        const QString plate = fields::TenantPrimaryParkVehPlateNo;
        const QString altPlate = fields::TenantAltParkVehPlateNo;
        const QString stall = fields::TenantPrimaryParkStallNo;
        const QString altStall = fields::TenantAltParkStallNo;
        const QString none =
            QStringLiteral("We did not find any matching records, \r\nplease try again");
        // Adams, first in last-name order, has P1 only as an alternate plate, and Baker has it as
        // a primary plate. The primary search finds Baker first, so the alternate search is never
        // needed.
        QTest::newRow("a primary match wins over an earlier alternate one")
            << true << plate << altPlate << "P1" << R::Shown << "Tenant Record: 2 of 3 Baker";
        // No tenant has S9 as a primary stall. The alternate search finds Clark, the third.
        QTest::newRow("an alternate match")
            << true << stall << altStall << "S9" << R::Shown << "Tenant Record: 3 of 3 Clark";
        // Without an alternate field the failed primary search ends the load with NothingFound.
        QTest::newRow("no alternate field, no second find")
            << true << stall << QString() << "S9" << R::NothingFound << none;
        QTest::newRow("a suite") << true << fields::TenantSuiteNo << QString() << "2" << R::Shown
                                 << "Tenant Record: 2 of 3 Baker";
        // The value must match exactly, so neither a trailing blank nor the prefix "P" finds "P1".
        QTest::newRow("the value exactly: a trailing blank")
            << true << plate << altPlate << "P1 " << R::NothingFound << none;
        QTest::newRow("the value exactly: a prefix")
            << true << plate << altPlate << "P" << R::NothingFound << none;
        // A field the table does not have makes the load fail and report an error code.
        QTest::newRow("a field the table lacks")
            << true << "TenantNoSuchField" << QString() << "P1" << R::Failed << "Error Code: 3265";
        // With no tenants on file the load fails with the empty-database message, not the
        // nothing-found one.
        QTest::newRow("an empty table") << false << plate << altPlate << "P1" << R::Failed
                                        << "The database appears to be empty";
    }

    void loadFindsWhatItIsAskedFor()
    {
        QFETCH(bool, tenantsOnFile);
        QFETCH(QString, field);
        QFETCH(QString, alternateField);
        QFETCH(QString, value);
        QFETCH(sk::tenants::LoadResult, result);
        QFETCH(QString, shown);
        TestEnv env;
        env.installEmptyDatabase();
        if (tenantsOnFile)
            storeTenants({tenant("1", "Adams", {{fields::TenantAltParkVehPlateNo, "P1"}}),
                          tenant("2", "Baker", {{fields::TenantPrimaryParkVehPlateNo, "P1"}}),
                          tenant("3", "Clark", {{fields::TenantAltParkStallNo, "S9"}})});
        frmTenantRecord form;
        // The search is given as the field, the alternate field (empty for none) and the value.
        QCOMPARE(form.load({field, alternateField, value}), result);
        if (result == sk::tenants::LoadResult::Shown) {
            QCOMPARE(counter(&form) + u' ' + lastName(&form), shown);
            QVERIFY(MessageBox::shownMessages().isEmpty());
            QCOMPARE(editState(form), QStringLiteral("saved"));
        } else {
            QCOMPARE(MessageBox::shownMessages().size(), 1);
            QVERIFY2(MessageBox::shownMessages().first().text.startsWith(shown),
                     qPrintable(MessageBox::shownMessages().first().text));
            // When nothing is shown, the boxes stay empty.
            QVERIFY(lastName(&form).isEmpty());
        }
        // Loading never adds or removes rows.
        QCOMPARE(storedTenants().size(), tenantsOnFile ? 3 : 0);
    }

    // A load reads the file in one go and lets go of it before anything waits for the
    // operator: the browser on screen, or the message that nothing was found.
    void loadsLeaveTheFileFreeForWriters()
    {
        SK_DATA_FILE_ONLY("the file's locks");
        TestEnv env;
        env.installEmptyDatabase();
        storeTenants({tenant("1", "Adams"), tenant("2", "Baker")});
        // Opens its own connection with a zero busy timeout, so a lock held elsewhere makes BEGIN
        // EXCLUSIVE fail at once instead of waiting. The rollback then gives up any lock it did
        // take.
        auto othersCanWrite = [&] {
            sqlite3* other = nullptr;
            sqlite3_open(qPrintable(env.databasePath()), &other);
            sqlite3_busy_timeout(other, 0);
            const bool free =
                sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
            sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(other);
            return free;
        };
        {
            // Loading all tenants without showing the form must already leave the file unlocked.
            frmTenantRecord all;
            QVERIFY(all.load());
            QVERIFY(othersCanWrite());
            QCOMPARE(lastName(&all), QStringLiteral("Adams"));
        }
        // Suite "2" exists and suite "9" does not, so one load shows the browser and the other
        // shows the nothing-found message.
        for (const char* suite : {"2", "9"}) {
            bool freeWhileShown = false;
            // The callback runs when a message box is shown, so the lock probe happens at the
            // moment the operator would be waiting.
            MessageBox::setOnShow(
                [&](const MessageBox::Shown&) { freeWhileShown = othersCanWrite(); });
            frmTenantRecord found;
            const bool loaded =
                found.load({fields::TenantSuiteNo, QString(), QString::fromLatin1(suite)}) ==
                sk::tenants::LoadResult::Shown;
            MessageBox::setOnShow(nullptr);
            QCOMPARE(loaded, QByteArray(suite) == "2");
            // For "2" no message is shown and the flag stays false. For "9" the message appears
            // while the file is free.
            QCOMPARE(freeWhileShown, !loaded); // the message was shown, the file free
            QVERIFY(othersCanWrite());
            // Closes the shared database before the next search opens it again.
            sk::db::CloseDatabase();
        }
    }

    void wrongYearStopsUpdate()
    {
        TestEnv env;
        env.installEmptyDatabase();
        storeTenants({tenant("1", "Adams")});
        frmTenantRecord form;
        QVERIFY(form.load());
        QVERIFY(showActive(&form));
        QLineEdit* year = lineEdit(&form, "txtTenantPrimaryParkVehYear");
        // A two-digit year is typed into the primary vehicle's year box.
        typeInto(year, QStringLiteral("99"));
        QTest::mouseClick(button(&form, "cmdUpdate"), Qt::LeftButton);
        QCOMPARE(messageTexts(), QStringList{sk::kYearMessage});
        // QTRY_COMPARE keeps processing events until the focus reaches the year box, because it
        // may get there only after queued events run.
        QTRY_COMPARE(QApplication::focusWidget(), year);
        QCOMPARE(editState(form), QStringLiteral("unsaved"));
        // The rejected year leaves the stored row as it was.
        QCOMPARE(storedTenants().value(0), complete(tenant("1", "Adams")));
    }
};

// QTEST_MAIN builds the application object and runs the slots. The moc include supplies the
// meta-object code for the Q_OBJECT class declared in this file.
QTEST_MAIN(TestTenantRecord)
#include "tst_tenantrecord.moc"
