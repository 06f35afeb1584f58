#include "app/frmOptions.h"

#include "data/Backups.h"
#include "data/VisitorRules.h"
#include "platform/DbError.h"
#include "platform/MessageBox.h"

#include "ui_frmOptions.h"

using sk::MessageBox;

frmOptions::frmOptions(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::frmOptions>())
{
    ui->setupUi(this);
    for (QSpinBox* count : {ui->spnKeepDaily, ui->spnKeepWeekly, ui->spnKeepMonthly})
        count->setRange(0, sk::backups::kMaxRetentionCount);
    ui->spnMaxDaysInWindow->setRange(0, sk::db::kMaxWindowDays);
    ui->spnWindowDays->setRange(1, sk::db::kMaxWindowDays);
    ui->spnMaxDaysPerYear->setRange(0, sk::db::kYearDays);
    connect(ui->cmdOK, &QPushButton::clicked, this, &frmOptions::accept);
    connect(ui->cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

frmOptions::~frmOptions() = default;

void frmOptions::load()
{
    m_building = sk::db::BuildingSettings::read();
    loadBackupsPage();
    loadVisitorRulesPage();
}

void frmOptions::accept()
{
    storeBackupsPage();
    storeVisitorRulesPage();
    try {
        m_building.save();
    } catch (const sk::DbError& error) {
        MessageBox::show(
            QStringLiteral("The options could not be saved.\r\n%1").arg(error.description),
            MessageBox::Icon::Critical, MessageBox::Buttons::Ok, MessageBox::Button::Ok, this);
        return;
    }
    QDialog::accept();
}

void frmOptions::loadBackupsPage()
{
    const sk::backups::Retention retention = sk::backups::readRetention(m_building);
    ui->spnKeepDaily->setValue(retention.daily);
    ui->spnKeepWeekly->setValue(retention.weekly);
    ui->spnKeepMonthly->setValue(retention.monthly);
}

void frmOptions::storeBackupsPage()
{
    sk::backups::storeRetention(m_building, {ui->spnKeepDaily->value(), ui->spnKeepWeekly->value(),
                                             ui->spnKeepMonthly->value()});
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
