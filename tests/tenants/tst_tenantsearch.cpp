/*
 * Tests the Tenant Search dialog: its fixed layout and tab order, its refusal of empty boxes, and
 * how plate, suite and stall searches choose a tenant and open the record browser at that tenant.
 * They also check that quotes and '#' are matched as plain text, and what is shown when nothing
 * matches or the database is missing or empty. The search helper drives each search from the main
 * window's command: one modal handler fills the search dialog and clicks its button, and when the
 * browser appears it reads the counter and last name, presses Next and closes it. Each test builds
 * its own TestEnv, and most install an empty database and store tenants before searching.
 */
#include "TenantTestData.h"
#include "TestEnv.h"

#include "data/Database.h"
#include "data/Fields.h"
#include "platform/MessageBox.h"
#include "tenants/TenantCommands.h"
#include "tenants/frmTenantRecord.h"
#include "tenants/frmTenantSearch.h"

#include <QLabel>

using sk::MessageBox;
using namespace sk::test;
namespace fields = sk::fields;

namespace {
// The exact no-match text, including its \r\n break, is compared whole against messageTexts().
const QString kNoMatch =
    QStringLiteral("We did not find any matching records, \r\nplease try again");

// What one search from the main window's Tenant Search led to.
struct Outcome {
    QString counter;           // of the browser, empty when it was not shown
    QString lastName;          // of the tenant it showed
    bool searchClosed = false; // the search dialog had gone when the browser showed
    QString box;               // the searched box's text afterwards
    QString selected;          // and its selected part
    // Read right after the click, so true means the click left the search dialog showing.
    bool searchStillOpen = false;
    // Equals counter when the shown tenant is already last in the browser's order.
    QString counterAfterNext; // the browser after "Next >"
};

// Opens the search from the main window's command, types text into the box, clicks the
// button, and records what followed. The browser, if shown, is closed with its close box.
Outcome search(TestEnv& env, const char* boxName, const char* buttonName, const QString& text)
{
    // Fields left at their defaults show which branch never ran: an empty counter means no browser
    // appeared.
    Outcome out;
    // QPointer becomes null if the search dialog is destroyed, so searchClosed then reads false
    // instead of touching a deleted object.
    QPointer<QDialog> searchDialog;
    // One handler serves both dialogs and tells them apart only by window title, so any modal
    // dialog not titled Tenant Search is handled as the browser.
    env.onModal([&](QDialog* dialog) {
        if (dialog->windowTitle() == QLatin1String("Tenant Search")) {
            searchDialog = dialog;
            // A dialog that fails to become active only produces a warning; the search still goes
            // ahead.
            if (!showActive(dialog))
                qWarning("search dialog not active");
            QLineEdit* box = lineEdit(dialog, boxName);
            typeInto(box, text);
            QTest::mouseClick(button(dialog, buttonName), Qt::LeftButton);
            // Read after the click's handling has returned, so these values show what the search
            // left in the box, such as capitals or a selection.
            out.box = box->text();
            out.selected = box->selectedText();
            out.searchStillOpen = dialog->isVisible();
        } else {
            out.counter = dialog->findChild<QLabel*>("lblRecordNumber")->text();
            out.lastName = lineEdit(dialog, "txtTenantLastName")->text();
            out.searchClosed = searchDialog && !searchDialog->isVisible();
            // The cast assumes the non-search dialog is the record browser; cmdNavigate[2] is the
            // "Next >" button whose result counterAfterNext records.
            auto* record = static_cast<frmTenantRecord*>(dialog);
            QTest::mouseClick(record->cmdNavigate[2], Qt::LeftButton);
            out.counterAfterNext = dialog->findChild<QLabel*>("lblRecordNumber")->text();
            dialog->close();
        }
        // Both dialogs report Rejected from the handler, whichever branch ran.
        return int(QDialog::Rejected);
    });
    // The command opens the search dialog modally, and that is what calls the handler above.
    sk::commands::showTenantSearch(nullptr);
    return out;
}
} // namespace

class TestTenantSearch : public QObject {
    Q_OBJECT

private slots:
    // Checks the fixed layout: title, no minimize button, a 10-character limit on each box, label
    // and button texts, first focus and the tab order.
    void screenAsDesigned()
    {
        TestEnv env;
        frmTenantSearch form;
        QVERIFY(showActive(&form));
        QCOMPARE(form.windowTitle(), QStringLiteral("Tenant Search"));
        QVERIFY(!(form.windowFlags() & Qt::WindowMinimizeButtonHint));
        for (const char* name :
             {"txtTenantLicensePlateNo", "txtTenantSuiteNumber", "txtTenantParkingNumber"})
            QCOMPARE(lineEdit(&form, name)->maxLength(), 10);
        QCOMPARE(form.findChild<QLabel*>("Label1")->text(), QStringLiteral("License Plate No:"));
        QCOMPARE(form.findChild<QLabel*>("Label2")->text(), QStringLiteral("Suite No:"));
        QCOMPARE(form.findChild<QLabel*>("Label3")->text(), QStringLiteral("Parking Stall No:"));
        QCOMPARE(button(&form, "CancelButton")->text(), QStringLiteral("Cancel"));

        QCOMPARE(QApplication::focusWidget(), lineEdit(&form, "txtTenantLicensePlateNo"));
        QStringList visited;
        // Seven Tabs cover the six focusable widgets and wrap back to the plate box; every button
        // passed must be neither default nor autoDefault, so Enter in a box presses none of them.
        for (int i = 0; i < 7; ++i) {
            if (auto* b = qobject_cast<QPushButton*>(QApplication::focusWidget()))
                QVERIFY(!b->isDefault() && !b->autoDefault());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited.append(QApplication::focusWidget()->objectName());
        }
        QCOMPARE(visited,
                 (QStringList{"cmdSearchLicensePlateNo", "txtTenantSuiteNumber", "cmdSearchSuiteNo",
                              "txtTenantParkingNumber", "cmdSearchParkingNo", "CancelButton",
                              "txtTenantLicensePlateNo"}));

        // Enter and Esc do nothing.
        typeInto(lineEdit(&form, "txtTenantSuiteNumber"), QStringLiteral("1"));
        // With text in the box, Return would fire a default button if one existed; the form must
        // stay up with no message and no modal dialog.
        QTest::keyClick(lineEdit(&form, "txtTenantSuiteNumber"), Qt::Key_Return);
        QTest::keyClick(lineEdit(&form, "txtTenantSuiteNumber"), Qt::Key_Escape);
        QVERIFY(form.isVisible());
        QVERIFY(MessageBox::shownMessages().isEmpty());
        QVERIFY(env.modalTitles().isEmpty());
    }

    // Each search button pressed with its box empty shows an Information message and returns focus
    // to that box.
    void emptyBoxesAreRefused()
    {
        TestEnv env;
        frmTenantSearch form;
        QVERIFY(showActive(&form));
        const struct {
            const char* box;
            const char* button;
            const char* message;
        } cases[] = {
            {"txtTenantLicensePlateNo", "cmdSearchLicensePlateNo",
             "You must enter a valid license plate number"},
            {"txtTenantSuiteNumber", "cmdSearchSuiteNo", "You must enter a suite number"},
            {"txtTenantParkingNumber", "cmdSearchParkingNo",
             "You must enter a parking stall number"},
        };
        for (const auto& c : cases) {
            // Cleared per case so messageTexts() holds only this click's message.
            MessageBox::clearShown();
            QTest::mouseClick(button(&form, c.button), Qt::LeftButton);
            QCOMPARE(messageTexts(), QStringList{QString::fromLatin1(c.message)});
            QCOMPARE(MessageBox::shownMessages().last().icon, MessageBox::Icon::Information);
            QCOMPARE(QApplication::focusWidget(), lineEdit(&form, c.box));
        }
        QVERIFY(env.modalTitles().isEmpty());
        // A null connection shows the empty-box check runs before any database is opened.
        QVERIFY(!sk::db::dbConnection);
        QVERIFY(form.isVisible());
    }

    // Plate search looks at both primary and alternate plates, and a primary match is chosen over
    // an alternate one even when the alternate's tenant sorts first.
    void plateSearchPrefersPrimaryPlates()
    {
        TestEnv env;
        env.installEmptyDatabase();
        // The browser counter follows last-name order: Adams 1, Baker 2, Clark 3, Davis 4.
        storeTenants({
            tenant("1", "Adams", {{fields::TenantAltParkVehPlateNo, "P1"}}),
            tenant("2", "Baker", {{fields::TenantAltParkVehPlateNo, "ALT9"}}),
            tenant("3", "Clark", {{fields::TenantPrimaryParkVehPlateNo, "P1"}}),
            tenant("4", "Davis", {{fields::TenantPrimaryParkVehPlateNo, "ABC123"}}),
        });

        // Typed in small letters: leaving the box puts them in capitals.
        Outcome out = search(env, "txtTenantLicensePlateNo", "cmdSearchLicensePlateNo", "abc123");
        QCOMPARE(out.lastName, QStringLiteral("Davis"));
        QCOMPARE(out.counter, QStringLiteral("Tenant Record: 4 of 4"));
        QVERIFY(out.searchClosed);
        // Davis is last, so Next leaves the counter at 4 of 4.
        QCOMPARE(out.counterAfterNext, QStringLiteral("Tenant Record: 4 of 4"));
        // modalTitles() lists every modal dialog in order; the browser's title is Tenant Parking
        // Record.
        QCOMPARE(env.modalTitles(), (QStringList{"Tenant Search", "Tenant Parking Record"}));

        // Only an alternate plate.
        out = search(env, "txtTenantLicensePlateNo", "cmdSearchLicensePlateNo", "ALT9");
        QCOMPARE(out.lastName, QStringLiteral("Baker"));
        QCOMPARE(out.counter, QStringLiteral("Tenant Record: 2 of 4"));
        // Next from Baker goes to Clark, a tenant who does not match, so the browser holds all
        // tenants, not only the matches.
        QCOMPARE(out.counterAfterNext, QStringLiteral("Tenant Record: 3 of 4"));

        // Adams's alternate plate sorts first, Clark's primary plate wins.
        out = search(env, "txtTenantLicensePlateNo", "cmdSearchLicensePlateNo", "P1");
        // Adams (1 of 4) also has P1, but only as an alternate, so Clark is shown at 3 of 4.
        QCOMPARE(out.lastName, QStringLiteral("Clark"));
        QCOMPARE(out.counter, QStringLiteral("Tenant Record: 3 of 4"));
        QVERIFY(MessageBox::shownMessages().isEmpty());
    }

    // Suite and stall searches follow the same rules: typed text is matched against stored values,
    // and ties go to the earlier last name.
    void suiteAndStallSearches()
    {
        TestEnv env;
        env.installEmptyDatabase();
        storeTenants({
            tenant("4B", "Davis", {{fields::TenantPrimaryParkStallNo, "S1"}}),
            tenant("7", "Baker", {{fields::TenantPrimaryParkStallNo, "S1"}}),
            tenant("9", "Adams", {{fields::TenantAltParkStallNo, "S2"}}),
        });
        // "4b" finds the stored 4B; Davis is last of Adams, Baker and Davis, hence 3 of 3.
        Outcome out = search(env, "txtTenantSuiteNumber", "cmdSearchSuiteNo", "4b");
        QCOMPARE(out.lastName, QStringLiteral("Davis"));
        QCOMPARE(out.counter, QStringLiteral("Tenant Record: 3 of 3"));

        // Two tenants on one stall: the first in last-name order.
        out = search(env, "txtTenantParkingNumber", "cmdSearchParkingNo", "S1");
        QCOMPARE(out.lastName, QStringLiteral("Baker"));
        // Baker and Davis both use S1; Baker, 2 of 3, comes first by last name.
        QCOMPARE(out.counter, QStringLiteral("Tenant Record: 2 of 3"));

        // The stall box is not put in capitals; the search still finds the stored S2.
        out = search(env, "txtTenantParkingNumber", "cmdSearchParkingNo", "s2");
        QCOMPARE(out.box, QStringLiteral("s2"));
        QCOMPARE(out.lastName, QStringLiteral("Adams"));
        // Adams is matched through an alternate stall, so alternate stalls are searched too.
        QCOMPARE(out.counter, QStringLiteral("Tenant Record: 1 of 3"));
        QVERIFY(MessageBox::shownMessages().isEmpty());
    }

    // An unmatched search shows kNoMatch with no icon and keeps the dialog open, with the typed
    // text left in the box and all of it selected so retyping replaces it.
    void noMatchLeavesTheSearchOpen()
    {
        TestEnv env;
        env.installEmptyDatabase();
        storeTenants({tenant("1", "Adams", {{fields::TenantPrimaryParkStallNo, "12"}})});
        // Stall "1" against the stored "12" shows that a stall must match in full, not as a
        // prefix.
        const struct {
            const char* box;
            const char* button;
            const char* text;
        } cases[] = {
            {"txtTenantSuiteNumber", "cmdSearchSuiteNo", "999"},
            {"txtTenantLicensePlateNo", "cmdSearchLicensePlateNo", "NONE"},
            {"txtTenantParkingNumber", "cmdSearchParkingNo", "1"},
        };
        for (const auto& c : cases) {
            MessageBox::clearShown();
            const Outcome out = search(env, c.box, c.button, QString::fromLatin1(c.text));
            QCOMPARE(messageTexts(), QStringList{kNoMatch});
            QCOMPARE(MessageBox::shownMessages().last().icon, MessageBox::Icon::None);
            QVERIFY(out.counter.isEmpty()); // the browser was never shown
            QVERIFY(out.searchStillOpen);
            QCOMPARE(out.box, QString::fromLatin1(c.text));
            QCOMPARE(out.selected, QString::fromLatin1(c.text));
        }
        // Across all three cases the browser never opened.
        QVERIFY(!env.modalTitles().contains("Tenant Parking Record"));
    }

    // Quotes, '#' and query-like text are compared as plain characters: each value finds exactly
    // its tenant, and near misses find nothing without any other message.
    void searchedValuesAreTakenLiterally()
    {
        TestEnv env;
        env.installEmptyDatabase();
        // Stored plates, suites and stalls contain single and double quotes and '#', characters
        // with meaning in query text.
        storeTenants({
            tenant("1", "Adams", {{fields::TenantPrimaryParkVehPlateNo, "A"}}),
            tenant("2", "Baker", {{fields::TenantPrimaryParkVehPlateNo, "A#1"}}),
            tenant("O'B\"7", "Clark", {{fields::TenantPrimaryParkStallNo, "#5#"}}),
            tenant("#", "Davis", {{fields::TenantAltParkStallNo, "X'OR'1'='1"}}),
        });
        // Adams's plate "A" must not match "A#1"; only Baker's exact plate does.
        QCOMPARE(search(env, "txtTenantLicensePlateNo", "cmdSearchLicensePlateNo", "A#1").lastName,
                 QStringLiteral("Baker"));
        QCOMPARE(search(env, "txtTenantSuiteNumber", "cmdSearchSuiteNo", "O'B\"7").lastName,
                 QStringLiteral("Clark"));
        QCOMPARE(search(env, "txtTenantParkingNumber", "cmdSearchParkingNo", "#5#").lastName,
                 QStringLiteral("Clark"));
        QCOMPARE(search(env, "txtTenantSuiteNumber", "cmdSearchSuiteNo", "#").lastName,
                 QStringLiteral("Davis"));
        QCOMPARE(search(env, "txtTenantParkingNumber", "cmdSearchParkingNo", "X'OR'1'='1").lastName,
                 QStringLiteral("Davis"));
        QVERIFY(MessageBox::shownMessages().isEmpty());

        // Near misses find nothing, and nothing fails.
        for (const QString& plate : {QStringLiteral("A#"), QStringLiteral("#1"),
                                     QStringLiteral("A#1#"), QStringLiteral("'")}) {
            MessageBox::clearShown();
            const Outcome out =
                search(env, "txtTenantLicensePlateNo", "cmdSearchLicensePlateNo", plate);
            QVERIFY2(out.counter.isEmpty(), qPrintable(plate));
            QCOMPARE(messageTexts(), QStringList{kNoMatch});
        }
        MessageBox::clearShown();
        // "O'B" is the start of Clark's suite, yet finds nothing, because the suite must match in
        // full.
        QVERIFY(search(env, "txtTenantSuiteNumber", "cmdSearchSuiteNo", "O'B").counter.isEmpty());
        QCOMPARE(messageTexts(), QStringList{kNoMatch});
    }

    // After a search opens the browser at Baker, opening the browser from the main command starts
    // again at Adams, and a cancelled search leaves no such state behind either.
    void theNextOpeningBrowsesAllTenants()
    {
        TestEnv env;
        env.installEmptyDatabase();
        storeTenants(
            {tenant("1", "Adams"), tenant("2", "Baker", {{fields::TenantAltParkStallNo, "S"}})});
        QCOMPARE(search(env, "txtTenantParkingNumber", "cmdSearchParkingNo", "S").lastName,
                 QStringLiteral("Baker"));

        QString shown;
        // Opens the record browser from its command and records the last name shown first.
        auto browse = [&] {
            shown.clear();
            env.onModal([&](QDialog* dialog) {
                shown = lineEdit(dialog, "txtTenantLastName")->text();
                return int(QDialog::Rejected);
            });
            sk::commands::showTenantRecords(nullptr);
        };
        browse();
        QCOMPARE(shown, QStringLiteral("Adams"));

        // A search cancelled with its text typed leaves nothing behind either.
        bool cancelled = false;
        env.onModal([&](QDialog* dialog) {
            cancelled = showActive(dialog);
            typeInto(lineEdit(dialog, "txtTenantParkingNumber"), QStringLiteral("S"));
            QTest::mouseClick(button(dialog, "CancelButton"), Qt::LeftButton);
            // True only if the dialog was active and Cancel hid it.
            cancelled = cancelled && !dialog->isVisible();
            // Hands back the result Cancel set, instead of forcing Rejected.
            return dialog->result();
        });
        sk::commands::showTenantSearch(nullptr);
        QVERIFY(cancelled);
        browse();
        QCOMPARE(shown, QStringLiteral("Adams"));
    }

    // Without a database, the search reports that it cannot be found, keeps the dialog and text,
    // and does not create the file; with an empty database it reports that with an Information
    // icon.
    void databaseFailuresKeepTheSearchOpen()
    {
        TestEnv env;
        Outcome out = search(env, "txtTenantSuiteNumber", "cmdSearchSuiteNo", "1");
        QCOMPARE(messageTexts(), QStringList{"Could not locate the database"});
        QVERIFY(out.searchStillOpen);
        QCOMPARE(out.box, QStringLiteral("1"));
        QVERIFY(!QFile::exists(env.databasePath()));

        MessageBox::clearShown();
        env.installEmptyDatabase();
        out = search(env, "txtTenantLicensePlateNo", "cmdSearchLicensePlateNo", "ABC");
        QCOMPARE(messageTexts(), QStringList{"The database appears to be empty"});
        QCOMPARE(MessageBox::shownMessages().last().icon, MessageBox::Icon::Information);
        QVERIFY(out.searchStillOpen);
        QVERIFY(out.counter.isEmpty());
    }
};

// QTEST_MAIN creates the application and runs each private slot as a test; the moc include is
// needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestTenantSearch)
#include "tst_tenantsearch.moc"
