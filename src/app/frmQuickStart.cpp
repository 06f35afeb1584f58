/*
 * Shows the Getting Started notice, and only when the operator's stored setting allows it. The
 * constructor ties the check box to the setting before anything else, load decides from
 * showAtStartUp whether to fill in and show the notice, and each later toggle of the box stores 1
 * or 0. Keys are first offered to the shared dialog key handling.
 */
#include "app/frmQuickStart.h"

#include "platform/DialogKeys.h"
#include "platform/Settings.h"

#include "ui_frmQuickStart.h"

#include <QKeyEvent>

// The section and the key together name the one stored setting that is read and written here.
const QString frmQuickStart::kSettingSection = QStringLiteral("Options");
const QString frmQuickStart::kSettingKey = QStringLiteral("Show Tips at Startup");

frmQuickStart::frmQuickStart(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      ui(std::make_unique<Ui::frmQuickStart>())
{
    ui->setupUi(this);
    // Connected before load ticks the box, so that showing the notice always stores 1.
    connect(ui->chkTurnOnOff, &QCheckBox::toggled, this, [](bool checked) {
        // Each toggle is written at once, so closing by the close box keeps the choice just as OK
        // does.
        sk::saveSetting(kSettingSection, kSettingKey,
                        checked ? QStringLiteral("1") : QStringLiteral("0"));
    });
    connect(ui->cmdOK, &QPushButton::clicked, this, &QDialog::accept);
}

frmQuickStart::~frmQuickStart() = default;

QString frmQuickStart::noticeText()
{
    const QStringList items = {
        QStringLiteral(
            "1. Stallkeeper comes with a blank database, you must add your own records."),
        QStringLiteral("2. To add records for Tenants you may click the Add Tenant button on the "
                       "toolbar or choose the menu item Tenants and then click Add."),
        QStringLiteral("3 To add records for Visitor Parking you may click the Add Visitor button "
                       "on the toolbar or choose the menu item Visitor and then click Add."),
        QStringLiteral("4. Anytime you have added or changed records you should perform a "
                       "database backup by choosing the menu item File and then click Backup "
                       "Data... and finally click the Save button."),
    };
    // A blank line is put between the numbered items.
    return items.join(QStringLiteral("\n\n"));
}

bool frmQuickStart::showAtStartUp()
{
    // A missing setting reads as "1", so a first run shows the notice.
    const QString stored = sk::getSetting(kSettingSection, kSettingKey, QStringLiteral("1"));
    bool isNumber = false;
    // The text is trimmed before toInt: " 0 " turns the notice off, "2" leaves it on, and "no" is
    // not a number, so the notice is shown.
    const int value = stored.trimmed().toInt(&isNumber);
    // Something that is not a number was not written by us: it does not count as "off".
    return !isNumber || value != 0;
}

bool frmQuickStart::load()
{
    // When the notice is off, nothing is filled in and the caller must not show the dialog.
    if (!showAtStartUp())
        return false;
    ui->txtNotice->setPlainText(noticeText());
    // The box starts ticked, because a notice that is shown is a notice that is on.
    ui->chkTurnOnOff->setChecked(true);
    ui->cmdOK->setFocus();
    return true;
}

void frmQuickStart::keyPressEvent(QKeyEvent* event)
{
    // OK is neither the cancel nor the default button.
    if (!sk::takeDialogKey(this, event))
        QDialog::keyPressEvent(event);
}
