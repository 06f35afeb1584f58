/*
 * Logs one visitor parking record. Each time the program shows the dialog, it resets it to today's
 * date and the current minute. When the operator leaves the plate box, a notice about that plate
 * for the chosen date is shown. On Add, a new row is written to the visitor table through the
 * shared recordset, and the database is closed after success.
 */
#include "visitors/frmVisitorParkingAdd.h"

#include "data/Database.h"
#include "data/Fields.h"
#include "forms/ErrorReport.h"
#include "forms/FieldTreatments.h"
#include "platform/DialogKeys.h"
#include "platform/MessageBox.h"
#include "visitors/PlateNotice.h"

#include "ui_frmVisitorParkingAdd.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPushButton>

namespace db = sk::db;
namespace f = sk::fields;
using sk::MessageBox;

frmVisitorParkingAdd::frmVisitorParkingAdd(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::frmVisitorParkingAdd>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    sk::attachTreatments(this, sk::treatments::visitorAdd);
    sk::visitors::makeNoticeLabel(ui->lblPlateNotice);
    ui->txtVisitorParkingVehPlateNo->installEventFilter(this);
    // textEdited fires only on the operator's typing, not on clear() or setText(), so a notice
    // never stays beside a plate that has changed.
    connect(ui->txtVisitorParkingVehPlateNo, &QLineEdit::textEdited, this,
            &frmVisitorParkingAdd::ClearPlateNotice);
    // The visit being logged is one of the plate's days: another date, another count.
    connect(ui->dtpVisitorParkingDate, &QDateEdit::dateChanged, this, [this] {
        // Changing the date refreshes a notice already shown and shows none otherwise.
        if (m_noticeTold)
            ShowPlateNotice();
    });
    connect(ui->cmdAdd, &QPushButton::clicked, this, &frmVisitorParkingAdd::cmdAdd_Click);
    connect(ui->cmdCancel, &QPushButton::clicked, this, &frmVisitorParkingAdd::cmdCancel_Click);
}

frmVisitorParkingAdd::~frmVisitorParkingAdd() = default;

bool frmVisitorParkingAdd::load()
{
    // Load always succeeds. The ticket box is reset only here, not on each show, so it keeps its
    // state while this dialog lives.
    ui->chkCitationIssued->setChecked(false);
    return true;
}

void frmVisitorParkingAdd::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, such as a restore from minimized. Only
    // the program's own show resets the fields.
    if (!event->spontaneous())
        Form_Activate();
}

void frmVisitorParkingAdd::Form_Activate()
{
    ui->dtpVisitorParkingDate->setDate(QDate::currentDate());
    const QTime now = QTime::currentTime();
    // Seconds are dropped, so the time is kept to the minute.
    ui->dtpVisitorParkingTime->setTime(QTime(now.hour(), now.minute()));
    ui->txtTenantSuiteNo->clear();
    ui->txtVisitorParkingVehPlateNo->clear();
    ui->txtVisitorParkingVehColor->clear();
    ui->txtVisitorParkingVehMake->clear();
    // This also resets m_noticeTold, so date changes stay silent until the plate box is left
    // again.
    ClearPlateNotice();
}

void frmVisitorParkingAdd::keyPressEvent(QKeyEvent* event)
{
    // No cancel button and no default button.
    if (!sk::takeDialogKey(this, event))
        QDialog::keyPressEvent(event);
}

bool frmVisitorParkingAdd::eventFilter(QObject* watched, QEvent* event)
{
    // The operator leaving the plate box; the window losing the keyboard is not that.
    if (watched == ui->txtVisitorParkingVehPlateNo && event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Tabbing to the colour box shows the notice; switching to another application does not.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            ShowPlateNotice();
    }
    return QDialog::eventFilter(watched, event);
}

void frmVisitorParkingAdd::ShowPlateNotice()
{
    const QString plate = ui->txtVisitorParkingVehPlateNo->text();
    // An empty plate clears the notice instead of looking one up.
    if (plate.isEmpty()) {
        ClearPlateNotice();
        return;
    }
    sk::visitors::showPlateNotice(ui->lblPlateNotice, plate, ui->dtpVisitorParkingDate->date(),
                                  db::NoticeFor::VisitBeingLogged);
    m_noticeTold = true;
}

void frmVisitorParkingAdd::ClearPlateNotice()
{
    sk::visitors::clearPlateNotice(ui->lblPlateNotice);
    m_noticeTold = false;
}

void frmVisitorParkingAdd::WriteVisitorFields()
{
    // These values go into the record that addNew just began, so this must run after addNew and
    // before update.
    db::rsVisitor->setValue(f::VisitorParkingDate, ui->dtpVisitorParkingDate->date());
    db::rsVisitor->setValue(f::VisitorParkingTime, ui->dtpVisitorParkingTime->time());
    db::rsVisitor->setValue(f::TenantSuiteNo, ui->txtTenantSuiteNo->text());
    db::rsVisitor->setValue(f::VisitorParkingVehPlateNo, ui->txtVisitorParkingVehPlateNo->text());
    db::rsVisitor->setValue(f::VisitorParkingVehColor, ui->txtVisitorParkingVehColor->text());
    db::rsVisitor->setValue(f::VisitorParkingVehMake, ui->txtVisitorParkingVehMake->text());
    // The flag is stored as the text "Yes" or "No"; the results grid compares against "Yes" to
    // mark a ticket.
    db::rsVisitor->setValue(f::VisitorCitationIssued, ui->chkCitationIssued->isChecked()
                                                          ? QStringLiteral("Yes")
                                                          : QStringLiteral("No"));
}

void frmVisitorParkingAdd::cmdAdd_Click()
{
    // An empty plate is refused before any connection is opened.
    if (ui->txtVisitorParkingVehPlateNo->text().isEmpty()) {
        MessageBox::show(QStringLiteral("You must enter a License Plate Number"),
                         MessageBox::Icon::Information, MessageBox::Buttons::Ok,
                         MessageBox::Button::Ok, this);
        ui->txtVisitorParkingVehPlateNo->setFocus();
        return;
    }
    // One INSERT, acknowledged only once it has returned, committed. It is never retried:
    // a connection to the server that broke after the visit was sent leaves it unknown
    // whether the server stored it, and a retry could store it twice. The operator is told
    // so and searches the log instead. A file's insert is done or not done.
    bool sent = false;
    try {
        db::openConnection();
        db::openVisitorRecordset(f::VisitorParking, sk::Recordset::CommandType::Table);
        db::rsVisitor->addNew();
        WriteVisitorFields();
        // sent is true only for PostgreSql and only while update runs. An error thrown by update
        // on the server therefore gives AddingToServer; errors before update, and errors on file
        // engines, give All.
        sent = db::dbConnection->dialect().engine() == sk::SqlDialect::Engine::PostgreSql;
        db::rsVisitor->update();
        sent = false;
        MessageBox::show(QStringLiteral("Your Record Was Successfully Added"),
                         MessageBox::Icon::None, MessageBox::Buttons::Ok, MessageBox::Button::Ok,
                         this);
        db::CloseDatabase();
        accept();
    } catch (const sk::DbError& error) {
        // On failure the dialog stays open with its fields as typed.
        sk::forms::ReportDatabaseError(error, nullptr,
                                       sent ? db::ErrorCases::AddingToServer : db::ErrorCases::All);
    }
}

void frmVisitorParkingAdd::cmdCancel_Click()
{
    // Cancel writes nothing.
    reject();
}
