/*
 * Runs a tenant import in two passes over the same bytes. openFile reads the whole chosen file
 * into m_file, and check runs importTenants as a dry run on it. The dry run either lists the
 * problems or shows the counts, and it enables Import only when the file has no problems and holds
 * at least one tenant. Import repeats the call on the kept bytes without dryRun. If the real run
 * stores nothing, its problems replace the list. Toggling Update re-checks, but only after a file
 * has been read.
 */
#include "tenants/frmImportTenants.h"

#include "data/Database.h"
#include "data/TenantImport.h"
#include "forms/CsvFiles.h"
#include "forms/ErrorReport.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "platform/TextFormat.h"

#include "ui_frmImportTenants.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>

using sk::MessageBox;

namespace {

QString tenants(int count)
{
    return sk::counted(count, QStringLiteral("tenant"));
}

QString problems(const QStringList& list)
{
    return sk::counted(list.size(), QStringLiteral("problem"));
}

} // namespace

frmImportTenants::frmImportTenants(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::frmImportTenants>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    // Ctrl+C in the list, and its context menu, copy the problems chosen (all, if none is).
    auto* copy = new QAction(QStringLiteral("&Copy"), ui->lstProblems);
    copy->setShortcut(QKeySequence::Copy);
    // Ctrl+C fires only while the problem list has the focus.
    copy->setShortcutContext(Qt::WidgetShortcut);
    ui->lstProblems->addAction(copy);
    connect(copy, &QAction::triggered, this, [this] { copyProblems(true); });

    connect(ui->cmdBrowse, &QPushButton::clicked, this, &frmImportTenants::cmdBrowse_Click);
    connect(ui->cmdImport, &QPushButton::clicked, this, &frmImportTenants::cmdImport_Click);
    connect(ui->cmdCopyProblems, &QPushButton::clicked, this,
            &frmImportTenants::cmdCopyProblems_Click);
    connect(ui->cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->chkUpdate, &QCheckBox::toggled, this, [this] {
        // Without this guard, toggling before any file, or after a failed read, would check empty
        // bytes.
        if (m_read)
            check();
    });
}

frmImportTenants::~frmImportTenants() = default;

void frmImportTenants::cmdBrowse_Click()
{
    sk::FileDialog::OpenOptions options;
    // Browsing starts in the folder of the last chosen file, or in the CSV folder when there is
    // none yet.
    options.initialFolder = m_path.isEmpty() ? sk::forms::csvFolder() : QFileInfo(m_path).path();
    options.title = QStringLiteral("Import Tenants");
    options.filterDescription = QStringLiteral("CSV files");
    options.filterPattern = QStringLiteral("*.csv");
    if (const std::optional<QString> path = sk::FileDialog::getOpenFileName(this, options))
        openFile(*path);
}

void frmImportTenants::openFile(const QString& path)
{
    // State is reset before the read, so a failed read leaves no earlier file's bytes for Import
    // to store.
    m_path = path;
    m_read = false;
    m_file.clear();
    ui->txtImportFile->setText(QDir::toNativeSeparators(path));
    QFile file(path);
    // On a failed read the list is emptied, the error is shown, Import is disabled and m_read
    // stays false.
    if (!file.open(QIODevice::ReadOnly)) {
        showProblems({});
        ui->lblCounts->setText(
            QStringLiteral("The file cannot be read: %1").arg(file.errorString()));
        ui->cmdImport->setEnabled(false);
        return;
    }
    m_file = file.readAll();
    m_read = true;
    check();
}

void frmImportTenants::check()
{
    sk::transfer::ImportOutcome outcome;
    // Import is disabled first, so every early return below leaves it disabled.
    ui->cmdImport->setEnabled(false);
    try {
        sk::transfer::ImportOptions options;
        options.update = ui->chkUpdate->isChecked();
        options.dryRun = true;
        // dryRun makes importTenants check and count the file without storing anything.
        outcome = sk::transfer::importTenants(m_file, sk::db::openDataFile(), options);
    } catch (const sk::DbError& error) {
        showProblems({});
        ui->lblCounts->setText(QStringLiteral("The tenants cannot be checked."));
        sk::forms::ReportDatabaseError(error);
        return;
    }
    showProblems(outcome.problems);
    if (!outcome.problems.isEmpty()) {
        ui->lblCounts->setText(
            QStringLiteral("Nothing can be imported: the file has %1. Correct them and choose "
                           "the file again.")
                .arg(problems(outcome.problems)));
        return;
    }
    // A file with no problems that would add and update nothing leaves Import disabled.
    if (outcome.added + outcome.updated == 0) {
        ui->lblCounts->setText(QStringLiteral("The file holds no tenants."));
        return;
    }
    ui->lblCounts->setText(
        QStringLiteral("%1 will be added and %2 updated. Click Import to store them.")
            .arg(tenants(outcome.added))
            .arg(outcome.updated));
    ui->cmdImport->setEnabled(true);
}

void frmImportTenants::showProblems(const QStringList& problems)
{
    ui->lstProblems->clear();
    ui->lstProblems->addItems(problems);
    ui->cmdCopyProblems->setEnabled(!problems.isEmpty());
}

void frmImportTenants::cmdImport_Click()
{
    sk::transfer::ImportOutcome outcome;
    try {
        sk::transfer::ImportOptions options;
        options.update = ui->chkUpdate->isChecked();
        // These are the same options as check used, minus dryRun, on the same m_file bytes.
        outcome = sk::transfer::importTenants(m_file, sk::db::openDataFile(), options);
    } catch (const sk::DbError& error) {
        sk::forms::ReportDatabaseError(error);
        return;
    }
    // When nothing was stored, Import stays disabled until a new check passes: the file is chosen
    // again or Update is toggled.
    if (!outcome.stored) {
        // The stored tenants changed since the check (another program wrote meanwhile).
        showProblems(outcome.problems);
        ui->cmdImport->setEnabled(false);
        ui->lblCounts->setText(QStringLiteral("Nothing was imported: the file has %1 now.")
                                   .arg(problems(outcome.problems)));
        return;
    }
    // The verb agrees with the added count: 1 gives "was", while 0 or 2 give "were".
    MessageBox::show(QStringLiteral("%1 %2 added and %3 updated.")
                         .arg(tenants(outcome.added),
                              outcome.added == 1 ? QStringLiteral("was") : QStringLiteral("were"))
                         .arg(outcome.updated),
                     MessageBox::Icon::Information, MessageBox::Buttons::Ok, MessageBox::Button::Ok,
                     this);
    // The dialog closes only after a successful store.
    accept();
}

void frmImportTenants::cmdCopyProblems_Click()
{
    copyProblems(false);
}

void frmImportTenants::copyProblems(bool selectedOnly)
{
    QStringList chosen;
    QStringList all;
    for (int row = 0; row < ui->lstProblems->count(); ++row) {
        const QListWidgetItem* item = ui->lstProblems->item(row);
        all.append(item->text());
        if (item->isSelected())
            chosen.append(item->text());
    }
    // With selectedOnly and no selection, everything is copied; the Copy button always copies
    // everything.
    const QStringList& lines = selectedOnly && !chosen.isEmpty() ? chosen : all;
    // An empty list leaves the clipboard untouched; otherwise every line ends with a newline, so
    // problems "a" and "b" copy as "a\nb\n".
    if (!lines.isEmpty())
        QGuiApplication::clipboard()->setText(lines.join(u'\n') + u'\n');
}
