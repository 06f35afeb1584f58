/*
 * Searches the visitor log for one licence plate and shows the matching visits in a fixed-size
 * grid backed by VisitorResultsModel. load opens the connection and the visitor recordset;
 * cmdSearch_Click then narrows db::rsVisitor with a filter on the typed plate, shows the tenant
 * label and the rule notice, and either fills the grid or reports that nothing matched. Print and
 * Export read the same filtered recordset, so they are enabled only after a search found rows.
 * Every way out ends in unload, which empties the grid before closing the database and ignores any
 * call after the first.
 */
#include "visitors/frmVisitorParkingSearch.h"

#include "data/Database.h"
#include "data/Fields.h"
#include "data/Transfer.h"
#include "forms/CsvFiles.h"
#include "forms/ErrorReport.h"
#include "forms/FieldTreatments.h"
#include "forms/WidgetHelpers.h"
#include "platform/MessageBox.h"
#include "visitors/PlateNotice.h"
#include "visitors/Reports.h"
#include "visitors/VisitorResultsModel.h"

#include "ui_frmVisitorParkingSearch.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollBar>

namespace db = sk::db;
namespace f = sk::fields;
using sk::MessageBox;

namespace {
// The grid's fixed height holds exactly this many rows under its header; more rows scroll.
constexpr int kVisibleRows = 10;
} // namespace

frmVisitorParkingSearch::frmVisitorParkingSearch(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::frmVisitorParkingSearch>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    sk::attachTreatments(this, sk::treatments::visitorSearch);

    QPalette blue = ui->lblTenantRecord->palette();
    blue.setColor(QPalette::WindowText, QColor(0, 0, 255));
    ui->lblTenantRecord->setPalette(blue);
    QFont underlined = ui->lblTenantRecord->font();
    underlined.setUnderline(true);
    ui->lblTenantRecord->setFont(underlined);

    sk::visitors::makeNoticeLabel(ui->lblRuleNotice);
    setUpGrid();

    connect(ui->cmdSearch, &QPushButton::clicked, this, &frmVisitorParkingSearch::cmdSearch_Click);
    connect(ui->CancelButton, &QPushButton::clicked, this,
            &frmVisitorParkingSearch::CancelButton_Click);
    connect(ui->cmdPrint, &QPushButton::clicked, this, &frmVisitorParkingSearch::cmdPrint_Click);
    connect(ui->cmdExport, &QPushButton::clicked, this, &frmVisitorParkingSearch::cmdExport_Click);
}

void frmVisitorParkingSearch::enableResultCommands(bool enabled)
{
    ui->cmdPrint->setEnabled(enabled);
    ui->cmdExport->setEnabled(enabled);
}

frmVisitorParkingSearch::~frmVisitorParkingSearch() = default;

void frmVisitorParkingSearch::setUpGrid()
{
    // Parented to the dialog, so Qt deletes the model with it; read failures the model signals
    // while filling go to the same database error report as the dialog's own.
    m_results = new VisitorResultsModel(this);
    connect(m_results, &VisitorResultsModel::readFailed, this,
            [](const sk::DbError& error) { sk::forms::ReportDatabaseError(error); });
    QTableView* grid = ui->msgVisitorParkingSearch;
    grid->setModel(m_results);

    // Each column is as wide as its header text with the blanks after it, in the dialog's
    // font, plus the cell's own margins.
    QHeaderView* header = grid->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setStretchLastSection(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const QFontMetrics metrics(font());
    // Both sides of the header margin plus two pixels: with a style header margin of 4, each
    // column gets 10 pixels beyond its header text.
    const int margins = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 2;
    int total = 0;
    const QStringList pieces = VisitorResultsModel::headerPieces();
    for (int column = 0; column < pieces.size(); ++column) {
        // The pieces are the header texts with their trailing blanks, so the measured width leaves
        // room after each caption.
        const int width = metrics.horizontalAdvance(pieces.at(column)) + margins;
        header->resizeSection(column, width);
        total += width;
    }

    // Rows keep one height, so the view never measures them one by one.
    QHeaderView* rows = grid->verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // One fixed height for every row: the font height plus 6, e.g. 22 pixels for a 16-pixel font.
    rows->setDefaultSectionSize(metrics.height() + 6);

    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    const int frame = 2 * grid->frameWidth();
    // With the horizontal bar always off, the width must hold every column: columns totalling 600
    // pixels, a 1-pixel frame and a 17-pixel scroll bar give 619.
    grid->setFixedWidth(total + frame + grid->verticalScrollBar()->sizeHint().width());
    // Header plus ten fixed rows plus both frame edges, e.g. a 24-pixel header and 22-pixel rows
    // with a 1-pixel frame give 24 + 220 + 2 = 246.
    grid->setFixedHeight(header->sizeHint().height() + kVisibleRows * rows->defaultSectionSize() +
                         frame);
}

bool frmVisitorParkingSearch::load()
{
    try {
        // No search has run yet, so the tenant label and the result commands start hidden and
        // disabled.
        ui->lblTenantRecord->hide();
        enableResultCommands(false);
        // A throw from either open lands in the catch below, where the error is reported and the
        // dialog unloads itself, so the caller sees false and isUnloaded true.
        db::openConnection();
        db::openVisitorRecordset(f::AllVisitsByDate, sk::Recordset::CommandType::Text);
        return true;
    } catch (const sk::DbError& error) {
        sk::forms::ReportDatabaseError(error);
        unload();
        return false;
    }
}

void frmVisitorParkingSearch::unload()
{
    // The close box, Cancel, a failed load and the report window's close callback can all arrive
    // here; only the first call does the work.
    if (m_unloaded)
        return;
    m_unloaded = true;
    ClearResults(); // the grid lets go of the recordset before it is closed
    db::CloseDatabase();
    // The base class's reject is called directly, since this class's own reject would lead
    // straight back into unload.
    QDialog::reject(); // ends the modal show, if it still runs
}

void frmVisitorParkingSearch::reject()
{
    // The close box. Esc never comes here.
    unload();
}

// Only a bare Esc is swallowed; Esc with any modifier, and every other key, takes the base class's
// handling.
void frmVisitorParkingSearch::keyPressEvent(QKeyEvent* event)
{
    // Cancel is not the cancel button: Esc does nothing.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmVisitorParkingSearch::ClearResults()
{
    m_results->clear();
}

void frmVisitorParkingSearch::ShowPlateWarning()
{
    // The label is only shown here, never hidden: cmdSearch_Click hides it before the filter is
    // applied.
    if (db::IsPlateRegistered(ui->txtVisitorParkingVehPlateNo->text()))
        ui->lblTenantRecord->show();
}

void frmVisitorParkingSearch::FillResultsGrid()
{
    m_results->fill(db::rsVisitor);
    // A new result set always starts from its first visit, not at the scroll position of the last
    // one.
    ui->msgVisitorParkingSearch->scrollToTop();
}

void frmVisitorParkingSearch::cmdSearch_Click()
{
    try {
        // Each search first clears the grid, the tenant label and the notice, so nothing from the
        // previous plate stays on screen, even when the plate box turns out to be empty.
        ClearResults();
        ui->lblTenantRecord->hide();
        sk::visitors::clearPlateNotice(ui->lblRuleNotice);
        QLineEdit* plate = ui->txtVisitorParkingVehPlateNo;
        if (plate->text().isEmpty()) {
            MessageBox::show(QStringLiteral("You must enter a License Plate Number"),
                             MessageBox::Icon::Information, MessageBox::Buttons::Ok,
                             MessageBox::Button::Ok, this);
            plate->setFocus();
            return;
        }
        // A closed log is thrown as a DbError so that the catch below reports it like any other
        // database failure.
        if (!db::rsVisitor)
            throw sk::DbError(sk::kObjectClosed, QStringLiteral("The visitor log is not open."));
        // The recordset itself is narrowed, not just the grid, so Print and Export, which read
        // db::rsVisitor, see exactly the rows the grid shows.
        db::rsVisitor->setFilter(sk::criterion(f::VisitorParkingVehPlateNo, plate->text()));
        ShowPlateWarning();
        // The plate's standing against the building's limits, all its spellings counted.
        sk::visitors::showPlateNotice(ui->lblRuleNotice, plate->text(), QDate::currentDate(),
                                      db::NoticeFor::LoggedVisits);
        // After filtering, either end-of-file or beginning-of-file means the filter matched no
        // rows.
        if (db::rsVisitor->eof() || db::rsVisitor->bof()) {
            MessageBox::show(QStringLiteral("We did not find any matching records, \r\n"
                                            "please try again"),
                             MessageBox::Icon::None, MessageBox::Buttons::Ok,
                             MessageBox::Button::Ok, this);
            ClearResults();
            plate->setFocus();
            sk::SelectAllText(plate);
            enableResultCommands(false);
        } else {
            FillResultsGrid();
            // Kept only when rows were found; Export builds its suggested file name from it.
            m_searchedPlate = plate->text();
            enableResultCommands(true);
        }
    } catch (const sk::DbError& error) {
        sk::forms::ReportDatabaseError(error);
    }
}

void frmVisitorParkingSearch::searchFor(const QString& plate)
{
    sk::setBoxText(ui->txtVisitorParkingVehPlateNo, plate);
    cmdSearch_Click();
}

void frmVisitorParkingSearch::cmdPrint_Click()
{
    try {
        if (!db::rsVisitor)
            throw sk::DbError(sk::kObjectClosed, QStringLiteral("The visitor log is not open."));
        // Bound first: should reading the visits fail, the dialog stays as it was.
        QPointer<frmVisitorParkingSearch> self(this);
        sk::visitors::drVisitor::show(*db::rsVisitor, [self] {
            // The report window may close after this dialog has been destroyed; the QPointer is
            // then null and the callback does nothing.
            if (!self)
                return;
            // Unloaded before the signal, so an owner handling unloadedByReport already finds
            // isUnloaded true.
            self->unload();
            emit self->unloadedByReport();
        });
        // Reached only when show returned without throwing; the dialog then stays loaded but
        // hidden until the report window's callback unloads it.
        m_withReport = true;
        hide();
    } catch (const sk::DbError& error) {
        sk::forms::ReportDatabaseError(error);
    }
}

void frmVisitorParkingSearch::cmdExport_Click()
{
    // The plate may hold characters a file name cannot.
    QString name = QStringLiteral("Visits of %1").arg(m_searchedPlate);
    // Control characters and the characters reserved in Windows file names become underscores,
    // e.g. plate "AB/12" suggests "Visits of AB_12.csv".
    for (QChar& c : name)
        if (c.category() == QChar::Other_Control || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = u'_';
    sk::forms::exportCsv(this, QStringLiteral("Export Visits"), name + QStringLiteral(".csv"),
                         QStringLiteral("visit"), [](QIODevice& out) {
                             // The writer runs only once a file has been chosen, so it checks
                             // again that the log is still open before writing the filtered
                             // visits.
                             if (!db::rsVisitor)
                                 throw sk::DbError(sk::kObjectClosed,
                                                   QStringLiteral("The visitor log is not open."));
                             return sk::transfer::exportVisits(*db::rsVisitor, out);
                         });
}

void frmVisitorParkingSearch::CancelButton_Click()
{
    unload(); // closes the database, after the grid has let go of it
}
