#include "app/frmAbout.h"

#include "app/AppIcons.h"
#include "platform/AppPaths.h"
#include "platform/TextFormat.h"

#include "ui_frmAbout.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>

namespace {

const QString kProductName = QStringLiteral("Stallkeeper");

// The general date format: short date, then the long time unless it is exactly midnight.
QString generalDateText(const QDateTime& when)
{
    const QString date = sk::defaultDateText(when.date());
    const QTime time = when.time();
    if (time.hour() == 0 && time.minute() == 0 && time.second() == 0)
        return date;
    return date + QLatin1Char(' ') + sk::defaultTimeText(time);
}

} // namespace

frmAbout::frmAbout(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      ui(std::make_unique<Ui::frmAbout>())
{
    ui->setupUi(this);
    ui->picIcon->setPixmap(sk::applicationPicture(32));
    // OK is both the default and the cancel button: Enter accepts, Esc rejects, and either
    // way the box closes.
    connect(ui->cmdOK, &QPushButton::clicked, this, &QDialog::accept);
}

frmAbout::~frmAbout() = default;

QString frmAbout::versionText()
{
    return QStringLiteral("Version %1.%2.%3")
        .arg(SK_VERSION_MAJOR)
        .arg(SK_VERSION_MINOR)
        .arg(SK_VERSION_PATCH);
}

QString frmAbout::buildDateText()
{
    const QFileInfo executable(sk::applicationFilePath());
    const QDateTime modified = executable.exists() ? executable.lastModified() : QDateTime();
    if (!modified.isValid())
        return QStringLiteral("Build Date: unknown");
    return QStringLiteral("Build Date: ") + generalDateText(modified);
}

void frmAbout::load()
{
    setWindowTitle(QStringLiteral("About ") + kProductName);
    ui->lblVersion->setText(versionText());
    ui->lblTitle->setText(kProductName);
    ui->lblDate->setText(buildDateText());
}
