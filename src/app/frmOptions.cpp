#include "app/frmOptions.h"

#include "data/Backups.h"
#include "platform/DbError.h"
#include "platform/MessageBox.h"

#include "ui_frmOptions.h"

using sk::MessageBox;

frmOptions::frmOptions(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::frmOptions>())
{
    ui->setupUi(this);
    for (QSpinBox* count : {ui->spnKeepDaily, ui->spnKeepWeekly, ui->spnKeepMonthly})
        count->setRange(0, sk::backups::kMaxRetentionCount);
    connect(ui->cmdOK, &QPushButton::clicked, this, &frmOptions::accept);
    connect(ui->cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

frmOptions::~frmOptions() = default;

void frmOptions::load()
{
    m_building = sk::db::BuildingSettings::read();
    loadBackupsPage();
}

void frmOptions::accept()
{
    storeBackupsPage();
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
