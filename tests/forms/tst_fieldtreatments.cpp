/*
 * Tests the treatments attached to the boxes of a tenant form. When the focus leaves a box, its
 * text is tidied (upper case, capitalised words, phone dashes), and a year that is not four
 * characters long brings a message and takes the focus back. Name boxes select their text on
 * entry, and a paste cut at the maximum length keeps whole characters. TenantForm builds one box
 * per treatment-table entry, in table order, and then attaches the treatments. Each test shows the
 * form as the active window first, because the treatments react to focus moves, and counts
 * messages through MessageBox::shownMessages.
 */
#include "TestEnv.h"

#include "data/Fields.h"
#include "forms/BoxFields.h"
#include "forms/FieldTreatments.h"
#include "platform/MessageBox.h"

#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QVBoxLayout>

using sk::MessageBox;

namespace {

// A stand-in for a tenant screen: its boxes in tab order, the comments box multi-line.
class TenantForm : public QWidget {
public:
    TenantForm()
    {
        setObjectName("frmTenant");
        auto* layout = new QVBoxLayout(this);
        // Boxes are created in table order, and Qt's default tab order follows creation order, so
        // Tab walks the boxes as the table lists them.
        for (const sk::BoxTreatment& entry : sk::treatments::tenantForm()) {
            QWidget* box = nullptr;
            if (QByteArray(entry.box) == "txtTenantComments")
                box = new QPlainTextEdit(this);
            else
                box = new QLineEdit(this);
            box->setObjectName(entry.box);
            layout->addWidget(box);
        }
        // The result is kept because attachTreatments reports failure when a named box is missing,
        // as the last test shows; the boxes must therefore exist before this call.
        attached = sk::attachTreatments(this, sk::treatments::tenantForm());
    }
    // For the comments box this returns nullptr, because that box is a QPlainTextEdit;
    // passingThroughABoxIsNoChange skips it for that reason.
    QLineEdit* box(const char* name) { return findChild<QLineEdit*>(name); }
    bool attached = false;
};

// Moves the focus on as the operator does, with the Tab key.
void tabFrom(QWidget* box)
{
    QTest::keyClick(box, Qt::Key_Tab);
}

} // namespace

class TestFieldTreatments : public QObject {
    Q_OBJECT

private slots:
    void leavingABoxTidiesItsText_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("tidied");
        QTest::newRow("plate") << "txtTenantPrimaryParkVehPlateNo"
                               << "abc 123"
                               << "ABC 123";
        QTest::newRow("suite") << "txtTenantSuiteNumber"
                               << "4b"
                               << "4B";
        QTest::newRow("colour") << "txtTenantAltParkVehColor"
                                << "dark blue"
                                << "Dark Blue";
        QTest::newRow("colour, leading space") << "txtTenantPrimaryParkStallVehColor"
                                               << " blue"
                                               << " Blue";
        // Only the very first letter is raised: the apostrophe and the hyphen do not start new
        // words, so "o'neil-smith" becomes "O'neil-smith".
        QTest::newRow("name") << "txtTenantLastName"
                              << "o'neil-smith"
                              << "O'neil-smith";
        // Dots between the digit groups become dashes.
        QTest::newRow("phone") << "txtTenantPhoneNumber"
                               << "604.555.1234"
                               << "604-555-1234";
        QTest::newRow("intercom untouched") << "txtTenantSecurityCode"
                                            << "ab c"
                                            << "ab c";
        // Four characters satisfy the year check even when they are not digits, and no message
        // appears.
        QTest::newRow("year of four letters") << "txtTenantAltParkVehYear"
                                              << "abcd"
                                              << "abcd";
    }
    void leavingABoxTidiesItsText()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, tidied);
        sk::test::TestEnv env;
        TenantForm form;
        QVERIFY(form.attached);
        QVERIFY(sk::test::showActive(&form));
        QLineEdit* edit = form.box(qPrintable(box));
        edit->setFocus();
        QTest::keyClicks(edit, typed);
        QCOMPARE(edit->text(), typed); // nothing happens while typing
        tabFrom(edit);
        // QTRY waits for the focus move, which the Tab key starts, before the tidied text is read.
        QTRY_VERIFY(!edit->hasFocus());
        QCOMPARE(edit->text(), tidied);
        QVERIFY(MessageBox::shownMessages().isEmpty());
    }

    void passingThroughABoxIsNoChange()
    {
        sk::test::TestEnv env;
        TenantForm form;
        QVERIFY(sk::test::showActive(&form));
        // There are eighteen texts, one per table entry in table order, each already tidy; i
        // advances for every entry, including the skipped comments box, so the indices stay
        // aligned.
        const QStringList texts = {"12B",  "John", "Smith", "",      "",          "604-555-1234",
                                   "9#1",  "",     "S7",    "ABC 1", "Dark Blue", "Ford",
                                   "1999", "S8",   "XYZ",   "Red",   "Honda",     ""};
        QList<QSignalSpy*> spies;
        int i = 0;
        for (const sk::BoxTreatment& entry : sk::treatments::tenantForm()) {
            if (auto* edit = form.box(entry.box)) {
                edit->setText(texts[i]);
                spies.append(new QSignalSpy(edit, &QLineEdit::textChanged));
            }
            ++i;
        }
        QLineEdit* first = form.box("txtTenantSuiteNumber");
        first->setFocus();
        QTRY_VERIFY(first->hasFocus());
        // Twenty Tab presses are more than the eighteen boxes, so the focus wraps around and
        // leaves every box at least once.
        for (int step = 0; step < 20; ++step)
            tabFrom(QApplication::focusWidget());
        for (QSignalSpy* spy : spies)
            QCOMPARE(spy->count(), 0);
        qDeleteAll(spies);

        // A box whose text the treatment does change reports exactly that one change.
        QLineEdit* name = form.box("txtTenantFirstName");
        name->setText("mcdonald");
        QSignalSpy changed(name, &QLineEdit::textChanged);
        name->setFocus();
        QTRY_VERIFY(name->hasFocus());
        tabFrom(name);
        QTRY_COMPARE(name->text(), QStringLiteral("Mcdonald"));
        // The treatment must replace the text in a single step, so listeners see one change rather
        // than several.
        QCOMPARE(changed.count(), 1);
    }

    void wrongYearBringsTheMessageAndTheFocusBack()
    {
        sk::test::TestEnv env;
        TenantForm form;
        QVERIFY(sk::test::showActive(&form));
        QLineEdit* year = form.box("txtTenantPrimaryParkVehYear");
        QLineEdit* next = form.box("txtTenantAltParkStallNo");
        year->setFocus();
        QTest::keyClicks(year, "99");
        tabFrom(year);
        // The failed check returns the focus to the year box with its text selected, so the keys
        // typed later replace it.
        QTRY_COMPARE(QApplication::focusWidget(), year);
        QCOMPARE(year->selectedText(), QStringLiteral("99"));
        auto shown = MessageBox::shownMessages();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text,
                 QStringLiteral("You must enter a 4 digit format, e.g. 1999 or 2001"));
        QCOMPARE(shown[0].icon, MessageBox::Icon::None);
        QCOMPARE(shown[0].buttons, MessageBox::Buttons::Ok);
        QCOMPARE(shown[0].title, QStringLiteral("Stallkeeper"));

        // Every attempt to leave repeats it; a mouse click elsewhere too.
        QTest::mouseClick(next, Qt::LeftButton);
        QTRY_COMPARE(QApplication::focusWidget(), year);
        QCOMPARE(MessageBox::shownMessages().size(), 2);
        QCOMPARE(year->text(), QStringLiteral("99"));

        // Typing replaces the selected text; four characters pass, and so does nothing.
        QTest::keyClicks(year, "2001");
        tabFrom(year);
        QTRY_COMPARE(QApplication::focusWidget(), next);
        year->setFocus();
        QTRY_VERIFY(year->hasFocus());
        // An empty year passes the check just as four characters do.
        year->clear();
        tabFrom(year);
        QTRY_COMPARE(QApplication::focusWidget(), next);
        // The short wait gives any delayed focus return or message time to appear before the final
        // checks.
        QTest::qWait(20);
        QCOMPARE(QApplication::focusWidget(), next);
        QCOMPARE(MessageBox::shownMessages().size(), 2);
    }

    void anotherWindowTakingTheFocusIsNotLeavingTheBox()
    {
        sk::test::TestEnv env;
        TenantForm form;
        QVERIFY(sk::test::showActive(&form));
        QLineEdit* plate = form.box("txtTenantPrimaryParkVehPlateNo");
        plate->setFocus();
        QTest::keyClicks(plate, "abc");
        QLineEdit* year = form.box("txtTenantAltParkVehYear");
        year->setText("99");

        // Activating another window takes the focus from the plate box without tidying it, so
        // "abc" stays lower case on both sides of the switch.
        QWidget other;
        QVERIFY(sk::test::showActive(&other));
        QCOMPARE(plate->text(), QStringLiteral("abc"));
        QVERIFY(sk::test::showActive(&form));
        QTRY_COMPARE(QApplication::focusWidget(), plate);
        QCOMPARE(plate->text(), QStringLiteral("abc"));

        year->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), year);
        QCOMPARE(plate->text(), QStringLiteral("ABC")); // a real move does tidy it
        // The year box now holds "99", but losing the window is not leaving the box, so no year
        // message appears.
        QVERIFY(sk::test::showActive(&other));
        QTest::qWait(20);
        QVERIFY(MessageBox::shownMessages().isEmpty());
    }

    void nameBoxesSelectTheirTextOnEntry()
    {
        sk::test::TestEnv env;
        TenantForm form;
        QVERIFY(sk::test::showActive(&form));
        QLineEdit* suite = form.box("txtTenantSuiteNumber");
        QLineEdit* first = form.box("txtTenantFirstName");
        QLineEdit* last = form.box("txtTenantLastName");
        first->setText("John");
        last->setText("Smith");
        suite->setFocus();
        QTRY_VERIFY(suite->hasFocus());
        tabFrom(suite);
        QTRY_VERIFY(first->hasFocus());
        QCOMPARE(first->selectedText(), QStringLiteral("John"));
        QTest::keyClicks(first, "Jane"); // typing replaces the whole name
        QCOMPARE(first->text(), QStringLiteral("Jane"));
        // Selection on entry also happens when the focus arrives for a reason other than Tab.
        last->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(last->hasFocus());
        QCOMPARE(last->selectedText(), QStringLiteral("Smith"));
    }

    // Coming back to the window is not entering the box: the next key must not replace
    // the name being edited.
    void reactivationLeavesTheNameBeingEdited_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("away");
        // Four name boxes, each tested with two ways of leaving the window, give eight rows.
        for (const char* box : {"txtTenantFirstName", "txtTenantLastName",
                                "txtTenantOtherFirstName", "txtTenantOtherLastName"}) {
            QTest::addRow("%s, another window", box) << box << "another window";
            QTest::addRow("%s, a message box", box) << box << "message box";
        }
    }

    void reactivationLeavesTheNameBeingEdited()
    {
        QFETCH(QString, box);
        QFETCH(QString, away);
        sk::test::TestEnv env;
        TenantForm form;
        QVERIFY(sk::test::showActive(&form));
        QLineEdit* name = form.box(qPrintable(box));
        name->setText("Smith");
        name->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(name->hasFocus());
        QCOMPARE(name->selectedText(), QStringLiteral("Smith")); // entering selects
        // Placing the cursor after "Smi" clears the selection, so the key typed later lands inside
        // the name.
        name->setCursorPosition(3);                              // the operator edits

        if (away == "another window") {
            QWidget other;
            QVERIFY(sk::test::showActive(&other));
            QVERIFY(sk::test::showActive(&form));
        } else {
            // A modal message box over the form takes the activation and hands it back once it is
            // answered.
            sk::test::showAnsweredMessageBox(&form, "Your Record Was Successfully Added");
        }
        QTRY_VERIFY(form.isActiveWindow());
        QTRY_VERIFY(name->hasFocus());
        // On return the name is not selected again, so typing "x" gives "Smixth" rather than
        // replacing the name.
        QCOMPARE(name->selectedText(), QString());
        QTest::keyClicks(name, "x");
        QCOMPARE(name->text(), QStringLiteral("Smixth"));
    }

    void phoneBoxKeepsEveryDigitBeyondItsLimit()
    {
        sk::test::TestEnv env;
        TenantForm form;
        QLineEdit* phone = form.box("txtTenantPhoneNumber");
        phone->setMaxLength(12);
        QVERIFY(sk::test::showActive(&form));
        phone->setFocus();
        QTest::keyClicks(phone, "011604555123");
        tabFrom(phone);
        QTRY_VERIFY(!phone->hasFocus());
        // The dashes are added beyond the limit of twelve, so no digit is lost: twelve digits
        // become "011-604-555123", fourteen characters long.
        QCOMPARE(phone->text(), QStringLiteral("011-604-555123"));
    }

    void pasteCutAtTheLimitKeepsWholeCharacters()
    {
        // The toolkit cuts a paste at MaxLength by UTF-16 units: "a" and five cars into ten
        // places would end in half a car, which no file can store.
        sk::test::TestEnv env;
        TenantForm form;
        QVERIFY(sk::test::showActive(&form));
        // The car lies outside the Basic Multilingual Plane and takes two UTF-16 units, so "a"
        // plus five cars is eleven units; a cut at ten would split the fifth car, so the treatment
        // keeps "a" plus four cars, which is nine units, with the cursor at 9.
        const QString car = QString::fromUtf8("\U0001F697");
        // The security-code box is not tidied on leave, but it gets the same paste guard as the
        // plate box.
        for (const char* name : {"txtTenantPrimaryParkVehPlateNo", "txtTenantSecurityCode"}) {
            QLineEdit* edit = form.box(name);
            edit->setMaxLength(10);
            edit->setFocus();
            QGuiApplication::clipboard()->setText("a" + car.repeated(5));
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
            QCOMPARE(edit->text(), "a" + car.repeated(4));
            QCOMPARE(edit->cursorPosition(), 9);
            // Typing stays possible up to the limit.
            QTest::keyClicks(edit, "b");
            QCOMPARE(edit->text(), "a" + car.repeated(4) + "b");
        }
        // Pasting into the middle: only half a car fits, and it is dropped.
        QLineEdit* plate = form.box("txtTenantPrimaryParkVehPlateNo");
        plate->setText("123456789");
        plate->setCursorPosition(4);
        QGuiApplication::clipboard()->setText(car + car);
        QTest::keyClick(plate, Qt::Key_V, Qt::ControlModifier);
        // The box holds nine units and has room for one more; the two cars need four units, only
        // half a car would fit, so nothing is inserted and the cursor stays at 4.
        QCOMPARE(plate->text(), QStringLiteral("123456789"));
        QCOMPARE(plate->cursorPosition(), 4);
    }

    void tablesNameTheScreensBoxes()
    {
        // The treatment table and the field map of the tenant screens name the same boxes.
        QStringList treated;
        for (const sk::BoxTreatment& entry : sk::treatments::tenantForm())
            treated.append(entry.box);
        QStringList mapped;
        for (const auto& [box, field] : sk::forms::tenantBoxFields())
            mapped.append(box);
        QCOMPARE(treated.size(), 18);
        treated.sort();
        mapped.sort();
        // Both lists are sorted before comparing because the field map need not list the boxes in
        // tab order.
        QCOMPARE(treated, mapped);

        sk::test::TestEnv env;
        QWidget incomplete;
        new QLineEdit(&incomplete);
        // The widget holds one unnamed line edit, so the visitor search table cannot find its
        // boxes; attaching fails with the warning that ignoreMessage expects.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no text box"));
        QVERIFY(!sk::attachTreatments(&incomplete, sk::treatments::visitorSearch));
    }
};

QTEST_MAIN(TestFieldTreatments)
#include "tst_fieldtreatments.moc"
