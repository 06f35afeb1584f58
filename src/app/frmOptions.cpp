/*
 * Runs the Options dialog as one load-then-store pass over three pages. load reads the building's
 * settings once into m_building, and the backups and visitor rules pages read from and write into
 * that copy. accept first confirms the data source, then lets each page change m_building, saves
 * it once, and only then stores the operator's data source choice. The data source page keeps the
 * address stored at load time, so that store and confirm can tell an unchanged choice from a new
 * one, and it can split a pasted connection URI into its boxes.
 */
#include "app/frmOptions.h"

#include "data/Backups.h"
#include "data/Database.h"
#include "data/VisitorRules.h"
#include "platform/DbError.h"
#include "platform/MessageBox.h"

#include "ui_frmOptions.h"

#include <QGuiApplication>
#include <QIntValidator>

using sk::MessageBox;

frmOptions::frmOptions(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::frmOptions>())
{
    ui->setupUi(this);
    // Each retention count may be 0; the upper bound comes from the backups module.
    for (QSpinBox* count : {ui->spnKeepDaily, ui->spnKeepWeekly, ui->spnKeepMonthly})
        count->setRange(0, sk::backups::kMaxRetentionCount);
    ui->spnMaxDaysInWindow->setRange(0, sk::db::kMaxWindowDays);
    // The window length starts at 1, while the two day limits may be 0.
    ui->spnWindowDays->setRange(1, sk::db::kMaxWindowDays);
    ui->spnMaxDaysPerYear->setRange(0, sk::db::kYearDays);
    // Port numbers outside 1 to 65535, the TCP port range, cannot be typed.
    ui->txtServerPort->setValidator(new QIntValidator(1, 65535, ui->txtServerPort));
    connect(ui->radServer, &QRadioButton::toggled, this, &frmOptions::showServerChoice);
    // Leaving the host box is when a pasted URI gets split up.
    connect(ui->txtServerHost, &QLineEdit::editingFinished, this, &frmOptions::takeApartPastedUri);
    connect(ui->cmdTestConnection, &QPushButton::clicked, this, &frmOptions::testConnection);
    connect(ui->cmdOK, &QPushButton::clicked, this, &frmOptions::accept);
    connect(ui->cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

frmOptions::~frmOptions() = default;

// The building's settings are read first, because two of the pages read their values out of
// m_building.
void frmOptions::load()
{
    m_building = sk::db::BuildingSettings::read();
    loadBackupsPage();
    loadVisitorRulesPage();
    loadDataSourcePage();
}

void frmOptions::accept()
{
    // The confirmation comes first: when the operator refuses an unreachable server, nothing has
    // been changed yet.
    if (!confirmDataSourcePage())
        return;
    // These two only change m_building in memory; the single save below writes them together.
    storeBackupsPage();
    storeVisitorRulesPage();
    try {
        m_building.save();
    } catch (const sk::DbError& error) {
        MessageBox::show(
            QStringLiteral("The options could not be saved.\r\n%1").arg(error.description),
            MessageBox::Icon::Critical, MessageBox::Buttons::Ok, MessageBox::Button::Ok, this);
        // Returning here leaves the data source unstored and the dialog open, so nothing is half
        // applied.
        return;
    }
    // What the program holds open belongs to the old source; the next screen opens the new.
    if (storeDataSourcePage())
        sk::db::CloseDatabase();
    QDialog::accept();
}

void frmOptions::loadBackupsPage()
{
    // The retention is read through m_building, so a value not stored yet shows as whatever
    // readRetention yields for it.
    const sk::backups::Retention retention = sk::backups::readRetention(m_building);
    ui->spnKeepDaily->setValue(retention.daily);
    ui->spnKeepWeekly->setValue(retention.weekly);
    ui->spnKeepMonthly->setValue(retention.monthly);
}

void frmOptions::storeBackupsPage()
{
    const sk::backups::Retention retention{ui->spnKeepDaily->value(), ui->spnKeepWeekly->value(),
                                           ui->spnKeepMonthly->value()};
    // Written only when changed: a source that cannot be written (a read-only file, a
    // server that is gone) must not keep the operator from choosing another one.
    if (retention != sk::backups::readRetention(m_building))
        sk::backups::storeRetention(m_building, retention);
}

void frmOptions::loadVisitorRulesPage()
{
    const sk::db::VisitorRules rules = sk::db::readVisitorRules(m_building);
    ui->spnMaxDaysInWindow->setValue(rules.maxDaysInWindow);
    ui->spnWindowDays->setValue(rules.windowDays);
    ui->spnMaxDaysPerYear->setValue(rules.maxDaysPerYear);
}

void frmOptions::storeVisitorRulesPage()
{
    const sk::db::VisitorRules rules{ui->spnMaxDaysInWindow->value(), ui->spnWindowDays->value(),
                                     ui->spnMaxDaysPerYear->value()};
    // Rules never set stay unset, so that a file keeps no limits nobody chose.
    if (rules != sk::db::readVisitorRules(m_building))
        sk::db::storeVisitorRules(m_building, rules);
}

namespace {

// The parts of a connection URI an operator may see: never its password.
QString describeServer(const QString& uri)
{
    // Text that does not parse gives an empty result, which the caller shows as a wrong setting
    // rather than as a server.
    const std::optional<sk::PgAddress> address = sk::pgAddress(uri);
    if (!address)
        return {};
    sk::PgConnection named;
    named.setUri(uri);
    // Only where() and the user name reach the text; the URI itself is never shown.
    QString text = named.where();
    if (!address->user.isEmpty())
        text += QStringLiteral(" as user %1").arg(address->user);
    return text;
}

// The password takes no part: two addresses that differ only in password count as the same server.
bool sameAddress(const sk::PgAddress& a, const sk::PgAddress& b)
{
    return a.host == b.host && a.port == b.port && a.database == b.database && a.user == b.user;
}

bool isConnectionUri(const QString& text)
{
    // Both URI schemes PostgreSQL accepts are recognised. Any other text is treated as a plain
    // host name.
    return text.startsWith(QLatin1String("postgresql://")) ||
           text.startsWith(QLatin1String("postgres://"));
}

} // namespace

void frmOptions::loadDataSourcePage()
{
    m_source = sk::db::chosenDataSource();
    m_storedAddress = sk::db::storedServerAddress();
    ui->txtServerHost->setText(m_storedAddress.host);
    ui->txtServerPort->setText(m_storedAddress.port);
    ui->txtServerDatabase->setText(m_storedAddress.database);
    ui->txtServerUser->setText(m_storedAddress.user);
    (sk::db::serverStored() ? ui->radServer : ui->radDataFile)->setChecked(true);
    // With STALLKEEPER_SERVER set, the page still shows the stored choice but explains that it has
    // no effect.
    ui->lblServerOverride->setVisible(m_source.overridden);
    if (m_source.overridden) {
        const QString named = describeServer(m_source.serverUri);
        ui->lblServerOverride->setText(
            named.isEmpty()
                ? QStringLiteral("STALLKEEPER_SERVER is set, but not to a PostgreSQL connection "
                                 "URI: Stallkeeper cannot open its data until it is corrected "
                                 "or removed.")
                : QStringLiteral("STALLKEEPER_SERVER is set: Stallkeeper works on %1, whatever "
                                 "is chosen here.")
                      .arg(named));
        // Only the radios are disabled here; showServerChoice disables the address boxes, because
        // it also sees m_source.overridden.
        for (QWidget* control :
             {static_cast<QWidget*>(ui->radDataFile), static_cast<QWidget*>(ui->radServer)})
            control->setEnabled(false);
    }
    // Called directly because setChecked emits toggled only when the state changes.
    showServerChoice();
}

void frmOptions::showServerChoice()
{
    // The boxes are editable only while Server is chosen and no override is in force.
    const bool editable = ui->radServer->isChecked() && !m_source.overridden;
    for (QWidget* control :
         {static_cast<QWidget*>(ui->txtServerHost), static_cast<QWidget*>(ui->txtServerPort),
          static_cast<QWidget*>(ui->txtServerDatabase), static_cast<QWidget*>(ui->txtServerUser),
          static_cast<QWidget*>(ui->cmdTestConnection)})
        control->setEnabled(editable);
}

void frmOptions::takeApartPastedUri()
{
    // Surrounding spaces are dropped before the scheme test, so a pasted URI with a trailing space
    // is still recognised.
    const QString typed = ui->txtServerHost->text().trimmed();
    if (!isConnectionUri(typed))
        return;
    const std::optional<sk::PgAddress> address = sk::pgAddress(typed);
    if (!address)
        return; // left for the operator to see and mend
    // All four boxes are overwritten, so a part the URI leaves out empties its box.
    ui->txtServerHost->setText(address->host);
    ui->txtServerPort->setText(address->port);
    ui->txtServerDatabase->setText(address->database);
    ui->txtServerUser->setText(address->user);
}

sk::PgAddress frmOptions::typedAddress() const
{
    // The text goes out exactly as typed, untrimmed, so a stray space makes sameAddress see a
    // different server.
    return {ui->txtServerHost->text(), ui->txtServerPort->text(), ui->txtServerDatabase->text(),
            ui->txtServerUser->text()};
}

bool frmOptions::serverTyped() const
{
    return !m_source.overridden && ui->radServer->isChecked();
}

void frmOptions::testConnection()
{
    // A URI still sitting in the host box is split before the address is read.
    takeApartPastedUri();
    // probeServer blocks, so the wait cursor is the only sign of progress; it is restored before
    // any message appears.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const sk::db::ServerProbe probe = sk::db::probeServer(sk::pgUri(typedAddress()));
    QGuiApplication::restoreOverrideCursor();
    if (probe.reached)
        MessageBox::show(QStringLiteral("Connected to %1.").arg(probe.text),
                         MessageBox::Icon::Information, MessageBox::Buttons::Ok,
                         MessageBox::Button::Ok, this);
    else
        MessageBox::show(QStringLiteral("Could not locate the database\r\n%1").arg(probe.text),
                         MessageBox::Icon::Critical, MessageBox::Buttons::Ok,
                         MessageBox::Button::Ok, this);
}

bool frmOptions::confirmDataSourcePage()
{
    takeApartPastedUri();
    // No probe is needed when a data file is chosen, when the choice is overridden, or when the
    // same server that is already stored is chosen again. Anything else typed for a server gets
    // probed.
    if (!serverTyped() || (sk::db::serverStored() && sameAddress(typedAddress(), m_storedAddress)))
        return true;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const sk::db::ServerProbe probe = sk::db::probeServer(sk::pgUri(typedAddress()));
    QGuiApplication::restoreOverrideCursor();
    if (probe.reached)
        return true;
    // No is the default answer, so pressing Enter keeps the dialog open.
    return MessageBox::show(QStringLiteral("Could not locate the database\r\n%1\r\n\r\nWork on "
                                           "this server anyway?")
                                .arg(probe.text),
                            MessageBox::Icon::Question, MessageBox::Buttons::YesNo,
                            MessageBox::Button::No, this) == MessageBox::Button::Yes;
}

bool frmOptions::storeDataSourcePage()
{
    // Named by STALLKEEPER_SERVER, the page shows a choice it cannot change.
    if (m_source.overridden)
        return false;
    const bool onServer = ui->radServer->isChecked();
    const bool wasOnServer = sk::db::serverStored();
    const sk::PgAddress address = typedAddress();
    // Nothing is written when both the kind of source and the address are unchanged.
    if (onServer == wasOnServer && sameAddress(address, m_storedAddress))
        return false;
    sk::db::saveDataSourceChoice(onServer, address);
    // Returns whether the open database must be closed. From a data file to a data file with a new
    // address: saved, but false. From a data file to a server: true. From a server to a new
    // server: true. From a server to a data file: true.
    return onServer != wasOnServer || onServer;
}
