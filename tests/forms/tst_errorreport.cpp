/*
 * Tests that ReportDatabaseError shows one message box per database error and, for a repeated
 * suite number, moves the focus into the suite box with its text selected. The first test stores a
 * real tenant and then provokes a duplicate-key error by storing a second tenant with the same
 * suite. It checks both the report and that the table still holds only the first tenant. The
 * data-driven test builds DbError values directly and varies the error number, whether a box is
 * passed, and which error cases apply.
 */
#include "TestEnv.h"

#include "data/Database.h"
#include "data/Fields.h"
#include "forms/ErrorReport.h"
#include "platform/MessageBox.h"

#include <QLineEdit>
#include <QVBoxLayout>

using sk::MessageBox;
using Kind = sk::Recordset::CommandType;
namespace db = sk::db;
namespace f = sk::fields;

namespace {

// Adds a tenant the way the Add Tenant screen does: all eighteen fields, blanks empty.
void storeTenant(const QString& suite, const QString& lastName)
{
    db::openConnection();
    db::openTenantRecordset(f::TenantTable, Kind::Table);
    db::rsTenant->addNew();
    // Every field of the tenant table gets a value, as a screen save does; only the suite number
    // and the last name are non-empty.
    for (const QString& field : f::tenantFields())
        db::rsTenant->setValue(field, field == f::TenantSuiteNo    ? suite
                                      : field == f::TenantLastName ? lastName
                                                                   : QString());
    // A repeated suite number throws DbError here, which skips CloseDatabase below and leaves the
    // connection open until cleanup runs.
    db::rsTenant->update();
    db::CloseDatabase();
}

// A screen with the suite box and another box, the other one focused.
struct Screen {
    QWidget window;
    // The box starts with "12", the suite the first test repeats, so a focus move into it can be
    // confirmed by its selected text.
    QLineEdit* suite = new QLineEdit(QStringLiteral("12"), &window);
    QLineEdit* other = new QLineEdit(&window);

    Screen()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(suite);
        layout->addWidget(other);
    }
};

} // namespace

class TestErrorReport : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls cleanup after every test function, closing a connection left open by a failed
    // store or by the first test's final check.
    void cleanup() { db::CloseDatabase(); }

    void duplicateSuiteIsReportedAndNothingStored()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        storeTenant("12", "Adams");
        Screen screen;
        QVERIFY(sk::test::showActive(&screen.window));
        // The focus starts in the other box so that a move into the suite box can be seen.
        screen.other->setFocus();

        try {
            storeTenant("12", "Baker");
            QFAIL("stored a repeated suite number");
        } catch (const sk::DbError& e) {
            QCOMPARE(e.number, sk::kDuplicateKey);
            sk::forms::ReportDatabaseError(e, screen.suite);
        }
        const auto shown = MessageBox::shownMessages();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].title, QStringLiteral("Stallkeeper"));
        QCOMPARE(shown[0].text,
                 QStringLiteral("Suite number already exists in the tenant database"));
        QCOMPARE(shown[0].icon, MessageBox::Icon::None);
        QCOMPARE(shown[0].buttons, MessageBox::Buttons::Ok);
        // QTRY retries because the focus change may only take effect once pending events have been
        // processed.
        QTRY_COMPARE(QApplication::focusWidget(), screen.suite);
        QCOMPARE(screen.suite->selectedText(), QStringLiteral("12"));

        db::openConnection();
        db::openTenantRecordset(f::AllTenantsByLastName, Kind::Text);
        // Only Adams is listed, so the failed add of Baker stored nothing.
        QCOMPARE(db::rsTenant->recordCount(), 1);
        QCOMPARE(db::rsTenant->text(f::TenantLastName), QStringLiteral("Adams"));
    }

    // Each failure shows its message once; only a duplicate suite moves the focus, and only
    // into a box the screen names.
    void theFocusMovesOnlyForADuplicateSuite_data()
    {
        QTest::addColumn<long>("number");
        QTest::addColumn<bool>("namesTheBox");
        QTest::addColumn<bool>("allCases");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("focusMoves");
        const QString duplicate =
            QStringLiteral("Suite number already exists in the tenant database");
        // Errors without a message of their own show the number, description and source on lines
        // separated by CRLF; the rows pass "d" and "s" as description and source.
        const QString generic = QStringLiteral("Error Code: %1\r\nDescription: d\r\nSource: s");
        QTest::newRow("duplicate, box") << sk::kDuplicateKey << true << true << duplicate << true;
        QTest::newRow("duplicate, browser's save")
            << sk::kDuplicateKey << true << false << duplicate << true;
        QTest::newRow("duplicate, no box")
            << sk::kDuplicateKey << false << true << duplicate << false;
        QTest::newRow("cannot open, box")
            << sk::kCannotOpen << true << true << QStringLiteral("Could not locate the database")
            << false;
        QTest::newRow("empty table, box")
            << sk::kNoCurrentRecord << true << true
            << QStringLiteral("The database appears to be empty") << false;
        // With WithoutEmptyTable a missing current record loses its own message and falls back to
        // the generic text with the kNoCurrentRecord number, while the duplicate-suite message
        // stays the same under both settings.
        QTest::newRow("empty table, browser's save")
            << sk::kNoCurrentRecord << true << false << generic.arg(sk::kNoCurrentRecord) << false;
        // A number that has no message of its own, such as 2067, gets the generic text carrying
        // that number.
        QTest::newRow("constraint, box") << 2067L << true << true << generic.arg(2067) << false;
    }

    void theFocusMovesOnlyForADuplicateSuite()
    {
        QFETCH(long, number);
        QFETCH(bool, namesTheBox);
        QFETCH(bool, allCases);
        QFETCH(QString, text);
        QFETCH(bool, focusMoves);
        sk::test::TestEnv env;
        Screen screen;
        QVERIFY(sk::test::showActive(&screen.window));
        screen.other->setFocus();
        QCOMPARE(QApplication::focusWidget(), screen.other);

        sk::forms::ReportDatabaseError(
            sk::DbError(number, QStringLiteral("d"), QStringLiteral("s")),
            namesTheBox ? screen.suite : nullptr,
            allCases ? db::ErrorCases::All : db::ErrorCases::WithoutEmptyTable);
        QCOMPARE(MessageBox::shownMessages().size(), 1);
        QCOMPARE(MessageBox::shownMessages().first().text, text);
        // Running pending events before checking catches a queued focus move, including one that
        // must not happen.
        QApplication::processEvents();
        QCOMPARE(QApplication::focusWidget(), focusMoves ? screen.suite : screen.other);
        QCOMPARE(screen.suite->hasSelectedText(), focusMoves);
    }
};

QTEST_MAIN(TestErrorReport)
#include "tst_errorreport.moc"
