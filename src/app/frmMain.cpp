/*
 * Builds the main window: menu and toolbar commands handed to sk::commands, a customizable
 * toolbar, and a status bar of a title panel and a date panel. The constructor makes one QAction
 * per kButtons entry, keyed by name in m_buttons; a layout is a list of those keys and separator
 * markers, sanitized and applied by applyToolbarLayout, which reuses the actions and makes only
 * the separators anew. Each activation restores the stored layout on the next event-loop turn, and
 * Customize applies and saves each change as it happens. load() must follow construction: it adds
 * panels up to the date panel, sizes them, starts the minute timer and shows the Getting Started
 * notice; until then resizes and date refreshes leave the panels alone.
 */
#include "app/frmMain.h"

#include "app/AppIcons.h"
#include "app/DataFileHold.h"
#include "app/FindVehicleCommand.h"
#include "app/ShellCommands.h"
#include "platform/ModalRunner.h"
#include "platform/Settings.h"
#include "platform/TextFormat.h"
#include "tenants/TenantCommands.h"
#include "visitors/VisitorCommands.h"

#include "ui_frmMain.h"

#include <QCloseEvent>
#include <QDate>
#include <QLabel>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

namespace {
// The status bar's date panel keeps the toolkit's default panel width.
constexpr int kDefaultPanelWidthTwips = 1440;
// Twips kept free beside the two panels: 150 when the status bar is set up or the window is
// maximized, 250 on any other resize.
constexpr int kSetUpMargin = 150;
constexpr int kResizeMargin = 250;
// Client area in twips, 1440 per logical inch; at 96 dpi it becomes 634 by 428 pixels.
constexpr int kClientWidthTwips = 9504;
constexpr int kClientHeightTwips = 6420;

// Settings place of the layout, stored as its keys joined by commas.
const QString kToolbarSection = QStringLiteral("Toolbars");
const QString kToolbarValue = QStringLiteral("tbrMain");

// One toolbar button: key is both the action's object name and its layout key, picture names the
// toolbar image.
struct ButtonDesign {
    const char* key;
    const char* caption;
    const char* toolTip;
    const char* picture;
};
// Buttons of the designed toolbar; separators sit after positions 2, 5 and 5 again.
constexpr ButtonDesign kButtons[] = {
    {"SearchVisitor", "Find Visitor", "Search Visitor Parking", "SearchVisitor"},
    {"AddVisitor", "Add Visitor", "Add New Visitor Parking Record", "AddVisitor"},
    {"SearchTenant", "Find Tenant", "Locate Tenant Record", "SearchVisitor"},
    {"AddTenant", "Add Tenant", "Add New Tenant Record", "Tenant"},
    {"TenantRecords", "Tenants", "View All Tenant Records", "Tenant"},
    {"CallHelp", "Help", "Displays Help Topics", "GetHelp"},
    // Offered by Customize only: the designed toolbar stays as it was.
    {"RestoreData", "Restore Data", "Restore the Data from a Backup", "RestoreData"},
    {"Options", "Options", "Change the Options", "Options"},
    {"ImportTenants", "Import Tenants", "Add Tenants from a CSV File", "Import"},
    {"ExportTenants", "Export Tenants", "Write the Tenants to a CSV File", "Export"},
    {"ExportVisitorLog", "Export Visitor Log", "Write the Visitor Log to a CSV File", "Export"},
    {"FindVehicle", "Find Vehicle", "Find a Vehicle by Any Part of Its Plate", "FindVehicle"},
    {"OverLimitReport", "Over-Limit Report", "Plates over the Visitor Parking Limits",
     "OverLimitReport"},
    {"VisitorStatistics", "Statistics", "Visitor Statistics", "VisitorStatistics"},
};
// How long a backup made is announced in the status bar; a failure stays.
constexpr int kBackupMadeMessageMs = 15000;
} // namespace

// A status bar panel with a width of its own; it may be squeezed by a narrow window but
// never holds the window wider than the operator wants it.
class frmMain::StatusPanel : public QLabel {
public:
    explicit StatusPanel(QWidget* parent) : QLabel(parent)
    {
        setFrameShape(QFrame::Panel);
        setFrameShadow(QFrame::Sunken);
        // Maximum horizontal policy lets the layout shrink the panel below its hint but never
        // stretch it past it.
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    }
    int panelWidth() const { return m_width; }
    void setPanelWidth(int width)
    {
        m_width = width;
        updateGeometry();
    }
    // The width hint is the width set on the panel; the minimum hint of width 0 is what lets a
    // narrow window squeeze it.
    QSize sizeHint() const override { return {m_width, QLabel::sizeHint().height()}; }
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

private:
    // Zero until setPanelWidth; panel 1 stays 0 until a set-up or resize gives it room.
    int m_width = 0;
};

frmMain::frmMain(QWidget* parent) : QMainWindow(parent), ui(std::make_unique<Ui::frmMain>())
{
    ui->setupUi(this);
    setWindowIcon(sk::applicationIcon());

    // Every action is made here once and kept for the window's life; the toolbar only adds and
    // removes them, so dropping a button from the layout never deletes its action.
    for (const ButtonDesign& b : kButtons) {
        auto* action = new QAction(QIcon(sk::toolbarPicture(QString::fromLatin1(b.picture))),
                                   QString::fromLatin1(b.caption), this);
        action->setObjectName(QString::fromLatin1(b.key));
        action->setToolTip(QString::fromLatin1(b.toolTip));
        m_buttons.insert(action->objectName(), action);
    }
    // The designed layout shows until an activation restores the stored one.
    applyToolbarLayout(designedToolbarLayout());
    // Every button's object name is its key, so this one handler dispatches them all.
    connect(ui->tbrMain, &QToolBar::actionTriggered, this, [this](QAction* action) {
        if (!action->isSeparator())
            dispatchToolbarKey(action->objectName());
    });
    // Watched for the double-click that opens Customize.
    ui->tbrMain->installEventFilter(this);

    connectMenus();

    // Parented to the window, which owns it; its automatic backup results go to the status bar.
    m_dataFile = new sk::DataFileHold(this);
    connect(m_dataFile, &sk::DataFileHold::automaticBackupFinished, this,
            &frmMain::showAutomaticBackupOutcome);

    // Panel 1 is designed with the form; load adds the date panel.
    addPanel(QString());

    m_dateTimer = new QTimer(this);
    // The date is checked each minute, so the panel turns over within a minute of midnight.
    m_dateTimer->setInterval(60 * 1000);
    connect(m_dateTimer, &QTimer::timeout, this, &frmMain::refreshDatePanel);

    const QSize client(twipsToPixels(kClientWidthTwips), twipsToPixels(kClientHeightTwips));
    // The menu bar's height is added on top of the designed client height.
    resize(client.width(), client.height() + ui->menubar->sizeHint().height());
}

frmMain::~frmMain() = default;

int frmMain::twipsToPixels(int twips) const
{
    // Pixels at the horizontal logical dpi, rounded to nearest: 1440 twips at 96 dpi give 96
    // pixels, at 120 dpi 120.
    return qRound(twips * logicalDpiX() / 1440.0);
}

void frmMain::connectMenus()
{
    connect(ui->mnuFileBackupDatabase, &QAction::triggered, this, &frmMain::BackupDatabase);
    connect(ui->mnuFileRestoreData, &QAction::triggered, this, &frmMain::RestoreData);
    connect(ui->mnuFileOptions, &QAction::triggered, this, &frmMain::ShowOptions);
    connect(ui->mnuFileImportTenants, &QAction::triggered, this,
            [this] { sk::commands::importTenants(this); });
    connect(ui->mnuFileExportTenants, &QAction::triggered, this,
            [this] { sk::commands::exportTenants(this); });
    connect(ui->mnuFileExportVisitorLog, &QAction::triggered, this,
            [this] { sk::commands::exportVisitorLog(this); });
    connect(ui->FileToolBarCustomize, &QAction::triggered, this, &frmMain::customizeToolbar);
    connect(ui->mnuFileExit, &QAction::triggered, this, [this] { close(); });
    connect(ui->mnuVisitorSearch, &QAction::triggered, this,
            [this] { sk::commands::showVisitorSearch(this); });
    connect(ui->mnuVisitorAdd, &QAction::triggered, this,
            [this] { sk::commands::showVisitorAdd(this); });
    connect(ui->mnuVisitorFindVehicle, &QAction::triggered, this,
            [this] { sk::commands::showFindVehicle(this); });
    connect(ui->mnuVisitorOverLimitReport, &QAction::triggered, this,
            &frmMain::ShowOverLimitReport);
    connect(ui->mnuVisitorStatistics, &QAction::triggered, this,
            [this] { sk::commands::showVisitorStatistics(this); });
    connect(ui->mnuTenantsSearch, &QAction::triggered, this,
            [this] { sk::commands::showTenantSearch(this); });
    connect(ui->mnuTenantsAdd, &QAction::triggered, this,
            [this] { sk::commands::showTenantAdd(this); });
    connect(ui->mnuTenantsRecords, &QAction::triggered, this,
            [this] { sk::commands::showTenantRecords(this); });
    connect(ui->mnuTenantsReports, &QAction::triggered, this, &frmMain::ShowTenantReport);
    connect(ui->GetStarted, &QAction::triggered, this, [this] { sk::commands::getStarted(this); });
    // Help always passes context 0; the toolbar's Help button does the same.
    connect(ui->mnuHelpStallkeeper, &QAction::triggered, this, [this] { ShowHelpFile(0); });
    connect(ui->mnuHelpAbout, &QAction::triggered, this, [this] { sk::commands::showAbout(this); });
}

void frmMain::load()
{
    // Adds panels until panelCount() reaches 2, each key made from the count at that moment; only
    // then do resizes and the date refresh act, as both need two panels.
    while (panelCount() < 2)
        addPanel(QString::number(panelCount()) + QStringLiteral("Key"));
    // The status bar is ready before the timer starts and before the notice opens over the window.
    SetUpStatusBar();
    m_dateTimer->start();
    sk::commands::showQuickStartAtLoad(this);
}

// ---- Public routines -------------------------------------------------------------------

void frmMain::ShowHelpFile(int context)
{
    sk::commands::showHelpFile(context);
}

void frmMain::BackupDatabase()
{
    sk::commands::backupDatabase(this);
}

void frmMain::RestoreData()
{
    sk::commands::restoreData(this, *m_dataFile);
}

void frmMain::ShowOptions()
{
    sk::commands::showOptions(this);
}

void frmMain::showAutomaticBackupOutcome(const sk::backups::Outcome& outcome)
{
    using Kind = sk::backups::Outcome::Kind;
    // A backup made is shown for 15 seconds; a failure stays until another message replaces it;
    // any other kind shows nothing.
    if (outcome.kind == Kind::Made)
        statusBar()->showMessage(QStringLiteral("Backup made: %1").arg(outcome.fileName),
                                 kBackupMadeMessageMs);
    else if (outcome.kind == Kind::Failed)
        statusBar()->showMessage(
            QStringLiteral("The automatic backup failed: %1").arg(outcome.failure));
}

void frmMain::ShowTenantReport()
{
    sk::commands::showTenantReport(this);
}

void frmMain::ShowOverLimitReport()
{
    // The report is made as of today's date.
    sk::commands::showOverLimitReport(this, QDate::currentDate());
}

// ---- Toolbar ---------------------------------------------------------------------------

QList<sk::ToolbarEntry> frmMain::toolbarEntries() const
{
    // From the buttons made once: the pictures are not drawn again at every activation.
    QList<sk::ToolbarEntry> entries;
    // Entries follow kButtons order, not the layout's, so Customize is offered every button; each
    // key is found because the constructor inserted every one.
    for (const ButtonDesign& b : kButtons) {
        const QAction* action = m_buttons.value(QString::fromLatin1(b.key));
        entries.append({action->objectName(), action->text(), action->icon()});
    }
    return entries;
}

QStringList frmMain::designedToolbarLayout()
{
    const QString sep = sk::kToolbarSeparator;
    // Two separators in a row are part of the design and are kept as two markers.
    return {QStringLiteral("SearchVisitor"),
            QStringLiteral("AddVisitor"),
            sep,
            QStringLiteral("SearchTenant"),
            QStringLiteral("AddTenant"),
            QStringLiteral("TenantRecords"),
            sep,
            sep,
            QStringLiteral("CallHelp")};
}

void frmMain::applyToolbarLayout(const QStringList& requested)
{
    // An unchanged layout is not rebuilt, which keeps the restore on every activation cheap; a
    // toolbar with no actions is always rebuilt.
    const QStringList layout = sk::sanitizeToolbarLayout(requested, toolbarEntries());
    if (layout == m_layout && !ui->tbrMain->actions().isEmpty())
        return;
    // clear() only takes actions off the toolbar: the buttons live on in m_buttons, while the old
    // separators are deleted and one new one is made per marker.
    ui->tbrMain->clear();
    qDeleteAll(m_separators);
    m_separators.clear();
    for (const QString& key : layout) {
        if (key == sk::kToolbarSeparator) {
            auto* separator = new QAction(this);
            separator->setSeparator(true);
            m_separators.append(separator);
            ui->tbrMain->addAction(separator);
        } else {
            ui->tbrMain->addAction(m_buttons.value(key));
        }
    }
    m_layout = layout;
}

void frmMain::saveToolbarLayout()
{
    // Separators are stored as markers too; an empty layout stores empty text, which restore keeps
    // as the operator's choice.
    sk::saveSetting(kToolbarSection, kToolbarValue, m_layout.join(QLatin1Char(',')));
}

void frmMain::restoreToolbarLayout()
{
    const std::optional<QString> stored = sk::storedSetting(kToolbarSection, kToolbarValue);
    if (!stored)
        return; // nothing stored yet: the designed layout stays
    // Only removing every button in Customize stores an empty text: the operator's choice.
    if (stored->isEmpty()) {
        applyToolbarLayout({});
        return;
    }
    // Empty pieces from the split are skipped, so "A,,B" reads as A and B.
    const QStringList layout = sk::sanitizeToolbarLayout(
        stored->split(QLatin1Char(','), Qt::SkipEmptyParts), toolbarEntries());
    // Not a thing in it the program knows: it did not store this, so the layout stays.
    if (layout.isEmpty())
        return;
    applyToolbarLayout(layout);
}

void frmMain::customizeToolbar()
{
    // The dialog gets every button, the designed layout and the current one; each change it
    // reports is applied and saved at once, not only when it closes.
    sk::ToolbarCustomizeDialog dialog(toolbarEntries(), designedToolbarLayout(), m_layout, this);
    connect(&dialog, &sk::ToolbarCustomizeDialog::layoutChanged, this,
            [this](const QStringList& layout) {
                applyToolbarLayout(layout);
                saveToolbarLayout();
            });
    sk::execModal(&dialog);
}

void frmMain::dispatchToolbarKey(const QString& key)
{
    // A key not listed here does nothing.
    if (key == QLatin1String("SearchVisitor"))
        sk::commands::showVisitorSearch(this);
    else if (key == QLatin1String("AddVisitor"))
        sk::commands::showVisitorAdd(this);
    else if (key == QLatin1String("SearchTenant"))
        sk::commands::showTenantSearch(this);
    else if (key == QLatin1String("AddTenant"))
        sk::commands::showTenantAdd(this);
    else if (key == QLatin1String("TenantRecords"))
        sk::commands::showTenantRecords(this);
    else if (key == QLatin1String("CallHelp"))
        ShowHelpFile(0);
    else if (key == QLatin1String("RestoreData"))
        RestoreData();
    else if (key == QLatin1String("Options"))
        ShowOptions();
    else if (key == QLatin1String("ImportTenants"))
        sk::commands::importTenants(this);
    else if (key == QLatin1String("ExportTenants"))
        sk::commands::exportTenants(this);
    else if (key == QLatin1String("ExportVisitorLog"))
        sk::commands::exportVisitorLog(this);
    else if (key == QLatin1String("FindVehicle"))
        sk::commands::showFindVehicle(this);
    else if (key == QLatin1String("OverLimitReport"))
        ShowOverLimitReport();
    else if (key == QLatin1String("VisitorStatistics"))
        sk::commands::showVisitorStatistics(this);
}

// ---- Status bar ------------------------------------------------------------------------

void frmMain::addPanel(const QString& key)
{
    // Object names number the panels from 1; the first goes on the left of the status bar, later
    // ones are permanent and sit at the right.
    auto* label = new StatusPanel(this);
    label->setObjectName(QStringLiteral("StatusBar1Panel%1").arg(m_panels.size() + 1));
    if (m_panels.isEmpty())
        ui->StatusBar1->addWidget(label);
    else
        ui->StatusBar1->addPermanentWidget(label);
    m_panels.append({key, label});
}

QLabel* frmMain::panel(int index) const
{
    // Indexes are 1-based; one out of range gives null here, 0 or empty text below.
    if (index < 1 || index > m_panels.size())
        return nullptr;
    return m_panels.at(index - 1).label;
}

int frmMain::panelWidth(int index) const
{
    if (index < 1 || index > m_panels.size())
        return 0;
    return m_panels.at(index - 1).label->panelWidth();
}

QString frmMain::panelKey(int index) const
{
    if (index < 1 || index > m_panels.size())
        return QString();
    return m_panels.at(index - 1).key;
}

void frmMain::refreshDatePanel()
{
    // Before load there is no date panel and nothing to refresh.
    if (m_panels.size() < 2)
        return;
    StatusPanel* date = m_panels.at(1).label;
    date->setText(sk::defaultDateText(QDate::currentDate()));
    // Width is the text plus 12 pixels, but never under the default panel width, 96 pixels at 96
    // dpi.
    const int textWidth = date->fontMetrics().horizontalAdvance(date->text()) + 12;
    date->setPanelWidth(qMax(twipsToPixels(kDefaultPanelWidthTwips), textWidth));
}

bool frmMain::setPanel1Width(int margin)
{
    if (m_panels.size() < 2)
        return false;
    // The status bar spans the whole window.
    const int width = this->width() - panelWidth(2) - twipsToPixels(margin);
    if (width < 0)
        return false; // not acceptable: the panel keeps its previous width
    m_panels.at(0).label->setPanelWidth(width);
    return true;
}

void frmMain::SetUpStatusBar()
{
    if (QLabel* first = panel(1))
        first->setText(QStringLiteral(" Stallkeeper"));
    refreshDatePanel();
    // The set-up margin, narrower than the one used on a plain resize.
    setPanel1Width(kSetUpMargin);
}

// ---- Events ----------------------------------------------------------------------------

void frmMain::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Runs on each activation, not only the first; a layout that has not changed costs nothing
    // because applyToolbarLayout skips it.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        // Let pending window events run first, then restore the operator's layout.
        QTimer::singleShot(0, this, &frmMain::restoreToolbarLayout);
    }
}

void frmMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // Before load there is only one panel, and nothing is sized.
    if (m_panels.size() < 2)
        return;
    // A maximized window redoes the full set-up with its narrower margin; other sizes keep the
    // date panel and use the wider resize margin.
    if (windowState() & Qt::WindowMaximized) {
        SetUpStatusBar();
        return;
    }
    setPanel1Width(kResizeMargin);
}

void frmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Centred on its screen only at the first show; later shows leave it where the operator put
    // it.
    if (!m_centred) {
        m_centred = true;
        if (QScreen* screen = this->screen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
}

void frmMain::closeEvent(QCloseEvent* event)
{
    // Closing always goes ahead; unloaded tells listeners the window is going.
    event->accept();
    emit unloaded();
}

bool frmMain::eventFilter(QObject* watched, QEvent* event)
{
    // Double-clicking the toolbar opens its Customize dialog, the toolbar's own gesture.
    if (watched == ui->tbrMain && event->type() == QEvent::MouseButtonDblClick) {
        customizeToolbar();
        // Consumed, so the toolbar does not handle the double-click too.
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}
