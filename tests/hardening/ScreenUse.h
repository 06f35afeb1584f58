/*
 * storeProbeData writes a known tenant and visit, then closes the database. useEveryScreen then
 * drives each screen in turn through detail::use, which hooks the TestEnv's modal dialogs, runs
 * one main-window command, gathers the message boxes shown and closes the database so the next
 * screen opens the file afresh. Each use's body fills boxes and clicks buttons found by object
 * name on the dialog it is handed, and sums up the screen's outcome in ScreenUse::shown. The
 * tenant report and the plate check have no dialog body and are read back afterwards, and describe
 * turns the whole list into text.
 */
#pragma once

// The operator's use of every screen that touches the data file, through the main window's
// commands, recording what each screen did. The fault tests run it on a data file in a bad
// state and check the outcome screen by screen.

#include "TestEnv.h"

#include "data/Database.h"
#include "data/Fields.h"
#include "platform/MessageBox.h"
#include "platform/ReportPreview.h"
#include "tenants/TenantCommands.h"
#include "visitors/VisitorCommands.h"
#include "visitors/frmFindVehicle.h"

#include <QApplication>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace sk::test {

// The plate, suite and stall of the tenant the fault tests store, and the visit of that
// plate.
inline const QString kProbePlate = QStringLiteral("ABC123");
inline const QString kProbeSuite = QStringLiteral("101");
inline const QString kProbeStall = QStringLiteral("P1");

// One tenant with the probe plate, suite and stall, and one visit of that plate.
inline void storeProbeData()
{
    // Every tenant field is set empty first, then the probe values are set over them.
    db::openConnection();
    db::openTenantRecordset(fields::TenantTable, Recordset::CommandType::Table);
    db::rsTenant->addNew();
    for (const QString& field : fields::tenantFields())
        db::rsTenant->setValue(field, QString());
    db::rsTenant->setValue(fields::TenantSuiteNo, kProbeSuite);
    db::rsTenant->setValue(fields::TenantLastName, QStringLiteral("Adams"));
    db::rsTenant->setValue(fields::TenantPrimaryParkVehPlateNo, kProbePlate);
    db::rsTenant->setValue(fields::TenantPrimaryParkStallNo, kProbeStall);
    db::rsTenant->update();
    db::openVisitorRecordset(fields::VisitorParking, Recordset::CommandType::Table);
    db::rsVisitor->addNew();
    db::rsVisitor->setValue(fields::VisitorParkingDate, QDate(2004, 3, 5));
    db::rsVisitor->setValue(fields::VisitorParkingTime, QTime(9, 30));
    db::rsVisitor->setValue(fields::TenantSuiteNo, kProbeSuite);
    db::rsVisitor->setValue(fields::VisitorParkingVehPlateNo, kProbePlate);
    db::rsVisitor->setValue(fields::VisitorParkingVehColor, QStringLiteral("Red"));
    db::rsVisitor->setValue(fields::VisitorParkingVehMake, QStringLiteral("Ford"));
    db::rsVisitor->setValue(fields::VisitorCitationIssued, QStringLiteral("Yes"));
    db::rsVisitor->update();
    // Closed so that each screen use opens the file through its own command.
    db::CloseDatabase();
}

struct ScreenUse {
    QString screen;
    bool opened = false;  // the screen came up
    QString shown;        // what it showed of the data, or what became of its write
    QStringList messages; // every message box, in order
};

namespace detail {

// Finds a line edit by object name anywhere under the form; nullptr if none has that name.
inline QLineEdit* box(QWidget* form, const char* name)
{
    return form->findChild<QLineEdit*>(QString::fromLatin1(name));
}

// A missing button only warns, so the use goes on and its outcome shows what was left undone.
inline void click(QWidget* form, const char* name)
{
    if (auto* button = form->findChild<QPushButton*>(QString::fromLatin1(name)))
        button->click();
    else
        qWarning("no button %s", name);
}

// Only the texts of the boxes shown since the last clearShown.
inline QStringList messages()
{
    QStringList texts;
    for (const MessageBox::Shown& shown : MessageBox::shownMessages())
        texts.append(shown.text);
    return texts;
}

// The visible top-level preview window with this object name, or nullptr if the report never came
// up.
inline report::PreviewWindow* openReport(const QString& name)
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* preview = qobject_cast<report::PreviewWindow*>(w);
        if (preview && preview->objectName() == name && preview->isVisible())
            return preview;
    }
    return nullptr;
}

// The record-number label and the suite box, joined by a space. Both are looked up by name and
// used without a null check.
inline QString browserState(QDialog* browser)
{
    return browser->findChild<QLabel*>(QStringLiteral("lblRecordNumber"))->text() + u' ' +
           box(browser, "txtTenantSuiteNumber")->text();
}

// Runs one use: `body` drives the dialogs the command shows modally.
inline ScreenUse use(TestEnv& env, const QString& screen,
                     const std::function<void(QWidget*)>& command,
                     const std::function<void(QDialog*, ScreenUse&)>& body)
{
    ScreenUse result;
    result.screen = screen;
    // Cleared first so the messages gathered belong to this screen only.
    MessageBox::clearShown();
    // Each modal dialog the command shows is made active, marked as opened and handed to the body.
    // Whatever result the body left on it, by accept, reject or neither, becomes the modal's
    // outcome.
    env.onModal([&](QDialog* d) {
        showActive(d);
        result.opened = true;
        if (body)
            body(d, result);
        return d->result();
    });
    // Runs the command with no owner widget; it returns once its modals have been handled by the
    // hook.
    command(nullptr);
    // The hook is removed because it captures `result`, which ends with this call.
    env.onModal(nullptr);
    result.messages = messages();
    db::CloseDatabase(); // whatever a failed screen left open
    return result;
}

} // namespace detail

inline QList<ScreenUse> useEveryScreen(TestEnv& env)
{
    using detail::box;
    using detail::click;
    QList<ScreenUse> uses;

    uses.append(
        detail::use(env, "Add Tenant", &commands::showTenantAdd, [](QDialog* d, ScreenUse& u) {
            // A dialog still visible after Add means the add was refused, and Cancel then closes
            // it.
            box(d, "txtTenantSuiteNumber")->setText("909");
            box(d, "txtTenantLastName")->setText("Probe");
            click(d, "cmdTenantAdd");
            u.shown = d->isVisible() ? "not added" : "added";
            if (d->isVisible())
                click(d, "cmdCancel");
        }));

    uses.append(detail::use(env, "Tenant records: save", &commands::showTenantRecords,
                            [](QDialog* d, ScreenUse& u) {
                                // The browser's state is recorded before the last name is changed
                                // and saved.
                                u.shown = detail::browserState(d);
                                box(d, "txtTenantLastName")->setText("Changed");
                                click(d, "cmdUpdate");
                                click(d, "cmdExit");
                            }));

    uses.append(detail::use(env, "Tenant records: delete", &commands::showTenantRecords,
                            [](QDialog* d, ScreenUse& u) {
                                u.shown = detail::browserState(d);
                                // Queued before the click so the delete confirmation is answered
                                // Yes without waiting for input.
                                MessageBox::queueAnswer(MessageBox::Button::Yes);
                                click(d, "cmdDelete");
                                click(d, "cmdExit");
                            }));

    // Each search names the box to fill and the button that runs it.
    struct Search {
        const char* name;
        const char* box;
        const char* button;
        QString value;
    };
    for (const Search& s :
         {Search{"Tenant search: plate", "txtTenantLicensePlateNo", "cmdSearchLicensePlateNo",
                 kProbePlate},
          Search{"Tenant search: suite", "txtTenantSuiteNumber", "cmdSearchSuiteNo", kProbeSuite},
          Search{"Tenant search: stall", "txtTenantParkingNumber", "cmdSearchParkingNo",
                 kProbeStall}}) {
        // The body captures `s` by reference, which holds because use() runs the command to its
        // end within this loop pass.
        uses.append(detail::use(env, QString::fromLatin1(s.name), &commands::showTenantSearch,
                                [&s](QDialog* d, ScreenUse& u) {
                                    // When the command shows some other dialog than the search
                                    // form, that dialog's record state is recorded and it is
                                    // closed.
                                    if (d->windowTitle() != QLatin1String("Tenant Search")) {
                                        u.shown = detail::browserState(d);
                                        click(d, "cmdExit");
                                        return;
                                    }
                                    box(d, s.box)->setText(s.value);
                                    click(d, s.button);
                                    if (d->isVisible())
                                        click(d, "CancelButton");
                                }));
    }

    uses.append(
        detail::use(env, "Add Visitor", &commands::showVisitorAdd, [](QDialog* d, ScreenUse& u) {
            box(d, "txtVisitorParkingVehPlateNo")->setText("VIS909");
            click(d, "cmdAdd");
            u.shown = d->isVisible() ? "not added" : "added";
            if (d->isVisible())
                click(d, "cmdCancel");
        }));

    uses.append(detail::use(
        env, "Visitor search", &commands::showVisitorSearch, [](QDialog* d, ScreenUse& u) {
            box(d, "txtVisitorParkingVehPlateNo")->setText(kProbePlate);
            click(d, "cmdSearch");
            // Counts the leading rows whose first column is not empty; rows after the first blank
            // one are not counted.
            auto* grid = d->findChild<QTableView*>("msgVisitorParkingSearch");
            int rows = 0;
            while (rows < grid->model()->rowCount() &&
                   !grid->model()->index(rows, 0).data().toString().isEmpty())
                ++rows;
            // The tenant-record label is visible only when the searched plate is registered to a
            // tenant.
            const bool notice = !d->findChild<QLabel*>("lblTenantRecord")->isHidden();
            u.shown = QStringLiteral("%1 visits%2")
                          .arg(rows)
                          .arg(notice ? ", registered to a tenant" : "");
            click(d, "CancelButton");
        }));

    uses.append(detail::use(
        env, "Find Vehicle", [](QWidget* owner) { commands::chooseVehicle(owner); },
        [](QDialog* d, ScreenUse& u) {
            auto* find = qobject_cast<frmFindVehicle*>(d);
            // Blocks until loading ends. A form that failed to load has already shown its message
            // and closed, so there is nothing more to drive.
            find->waitUntilLoaded();
            if (!find->isLoaded())
                return; // told, and closed
            box(d, "txtPlate")->setText(kProbePlate);
            const QAbstractItemModel* found = d->findChild<QTableView*>("grdVehicles")->model();
            QStringList rows;
            // Each row reads columns 0 and 1, plus column 5 as the visit count.
            for (int row = 0; row < found->rowCount(); ++row)
                rows.append(QStringLiteral("%1 %2, %3 visits")
                                .arg(found->index(row, 0).data().toString(),
                                     found->index(row, 1).data().toString(),
                                     found->index(row, 5).data().toString()));
            u.shown = rows.join(QStringLiteral("; "));
            d->reject();
        }));

    // No body, so only a modal shown on failure marks it opened; a report that came up is found
    // below as a preview window.
    uses.append(detail::use(env, "Tenant report", &commands::showTenantReport, nullptr));
    if (report::PreviewWindow* report = detail::openReport(QStringLiteral("drTenant"))) {
        uses.last().opened = true;
        uses.last().shown = QStringLiteral("%1 pages").arg(report->document().pageCount());
        report->close();
        // Destroys now any widget already scheduled for deletion, so the closed preview cannot be
        // found by a later lookup.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The plate check has no screen, so opened stays false and only its answer and messages are
    // recorded.
    ScreenUse plate;
    plate.screen = QStringLiteral("IsPlateRegistered");
    MessageBox::clearShown();
    plate.shown = db::IsPlateRegistered(kProbePlate) ? "registered" : "not registered";
    plate.messages = detail::messages();
    db::CloseDatabase();
    uses.append(plate);
    return uses;
}

// For a failure message: every use on its own line.
inline QByteArray describe(const QList<ScreenUse>& uses)
{
    QByteArray text;
    // Each use is printed as its screen, whether it opened, what it showed and its messages. Line
    // breaks in the messages are escaped so each use stays on one line.
    for (const ScreenUse& u : uses)
        text += (u.screen + (u.opened ? " [opened] " : " [not opened] ") + u.shown + " | " +
                 u.messages.join(" | ").replace("\r\n", "\\r\\n"))
                    .toUtf8() +
                '\n';
    return text;
}

} // namespace sk::test
