/*
 * Lists the stored backups with their checks, and restores either the chosen row or a file picked
 * elsewhere. Both paths end in restoreFrom, which verifies the file, asks the operator, and hands
 * the actual replacing to the m_replace callback given at construction. The busy cursor is scoped
 * around the two slow steps, so message boxes never appear under a wait cursor.
 */
#include "app/frmRestore.h"

#include "data/Backups.h"
#include "data/Database.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"

#include "ui_frmRestore.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

using sk::MessageBox;

namespace {

// Column numbers in the tree. Taken also carries each row's full path under Qt::UserRole.
enum Column { Taken, Size, Tenants, Visits, File };

// The operator waits here for a check that reads the whole file.
struct BusyCursor {
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace

frmRestore::frmRestore(Replace replace, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::frmRestore>()), m_replace(std::move(replace))
{
    ui->setupUi(this);
    connect(ui->cmdRestore, &QPushButton::clicked, this, &frmRestore::restoreSelected);
    connect(ui->cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->cmdOtherFile, &QPushButton::clicked, this, &frmRestore::chooseOtherFile);
    // Enter goes to the default button; some desktops activate an item on a single click.
    connect(ui->lstBackups, &QTreeWidget::itemDoubleClicked, this, &frmRestore::restoreSelected);
    // Restore is usable only while a row is current.
    connect(ui->lstBackups, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { ui->cmdRestore->setEnabled(current != nullptr); });
    ui->cmdRestore->setEnabled(false);
}

frmRestore::~frmRestore() = default;

void frmRestore::load()
{
    const QLocale locale;
    ui->lstBackups->clear();
    for (const sk::backups::Listed& backup : sk::backups::list()) {
        auto* item = new QTreeWidgetItem(ui->lstBackups);
        // The full path is kept on the row, since the File column shows only the name.
        item->setData(Taken, Qt::UserRole, backup.path);
        item->setText(Taken, locale.toString(backup.taken, QLocale::ShortFormat));
        item->setText(Size, locale.formattedDataSize(backup.size));
        item->setText(File, QFileInfo(backup.path).fileName());
        // A backup that failed its check still gets a row: its Tenants column says it is not
        // usable, the reason appears as a tooltip, and Visits stays blank.
        if (backup.check.passed()) {
            item->setText(Tenants, locale.toString(backup.tenants()));
            item->setText(Visits, locale.toString(backup.visits()));
        } else {
            item->setText(Tenants, QStringLiteral("not usable"));
            item->setToolTip(Tenants, backup.check.reason);
        }
        for (int column : {Size, Tenants, Visits})
            item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    }
    for (int column = 0; column < ui->lstBackups->columnCount(); ++column)
        ui->lstBackups->resizeColumnToContents(column);
    // The first row is made current, which enables Restore through currentItemChanged. An empty
    // list leaves Restore disabled.
    if (QTreeWidgetItem* newest = ui->lstBackups->topLevelItem(0))
        ui->lstBackups->setCurrentItem(newest);
    ui->lstBackups->setFocus();
}

void frmRestore::restoreSelected()
{
    if (QTreeWidgetItem* item = ui->lstBackups->currentItem())
        restoreFrom(item->data(Taken, Qt::UserRole).toString());
}

void frmRestore::chooseOtherFile()
{
    sk::FileDialog::OpenOptions options;
    options.initialFolder = sk::backups::folder();
    // When the backups folder does not exist, the dialog opens in the folder that would contain
    // it.
    if (!QFileInfo::exists(options.initialFolder))
        options.initialFolder = QFileInfo(options.initialFolder).absolutePath();
    options.title = QStringLiteral("Restore Data");
    options.filterDescription = QStringLiteral("Stallkeeper Backup");
    options.filterPattern = QStringLiteral("*.bak");
    if (const std::optional<QString> chosen = sk::FileDialog::getOpenFileName(this, options))
        restoreFrom(*chosen);
}

bool frmRestore::restoreFrom(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    sk::dbfile::FileCheck check;
    {
        BusyCursor busy;
        check = sk::backups::verify(path);
    }
    if (!check.passed()) {
        MessageBox::show(
            QStringLiteral("%1 is not a usable Stallkeeper backup: %2").arg(name, check.reason),
            MessageBox::Icon::Critical, MessageBox::Buttons::Ok, MessageBox::Button::Ok, this);
        return false;
    }
    // The safety name is taken from the present time, so the question names the same file that
    // m_replace will be told to use.
    const QString safety = sk::backups::safetyName(QDateTime::currentDateTime());
    // With no data file there is nothing to keep, and the question must not promise it.
    const QString question =
        QFileInfo::exists(sk::db::databasePath())
            ? QStringLiteral("Replace the current data with the backup %1? The current data will "
                             "be kept as %2.")
                  .arg(name, safety)
            : QStringLiteral("Restore the data from the backup %1? There is no current data "
                             "to keep.")
                  .arg(name);
    // No is the default, so pressing Enter restores nothing.
    if (MessageBox::show(question, MessageBox::Icon::Question, MessageBox::Buttons::YesNo,
                         MessageBox::Button::No, this) != MessageBox::Button::Yes)
        return false;
    QString failure;
    {
        BusyCursor busy;
        // An empty string from the callback means success; any other text is the reason shown to
        // the operator.
        failure = m_replace(path, safety);
    }
    if (!failure.isEmpty()) {
        MessageBox::show(
            QStringLiteral("The data could not be restored from %1: %2").arg(name, failure),
            MessageBox::Icon::Critical, MessageBox::Buttons::Ok, MessageBox::Button::Ok, this);
        return false;
    }
    MessageBox::show(QStringLiteral("The data was restored from %1.").arg(name),
                     MessageBox::Icon::Information, MessageBox::Buttons::Ok, MessageBox::Button::Ok,
                     this);
    // Accepting closes the dialog only after the operator has seen the result.
    accept();
    return true;
}
