/*
 * Shows a summary table and four charts for a chosen period of the visitor log. A change to either
 * date edit calls read, which hands both dates to m_statistics.setPeriod; its changed signal then
 * drives showFigures, which rebuilds the table and redraws every chart from the same figures.
 * setPeriod blocks the edits' signals while setting both ends so the period is read once, not
 * after each date. Save writes the whole page widget as PNG or PDF, and the event filter and key
 * handler adjust Tab, Enter and Ctrl+C for the date edits and the table.
 */
#include "visitors/frmVisitorStatistics.h"

#include "forms/ErrorReport.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "platform/TextFormat.h"
#include "visitors/VisitorCharts.h"

#include "ui_frmVisitorStatistics.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>
#include <QStandardPaths>

#include <cmath>

namespace db = sk::db;
namespace charts = sk::visitors::charts;

namespace {

// Digits grouped as the default locale writes them, e.g. 12345 becomes "12,345" in an English
// locale.
QString count(qint64 value)
{
    return QLocale().toString(value);
}

// Two-digit hour on the hour: 9 gives "09:00".
QString hourText(int hour)
{
    return QStringLiteral("%1:00").arg(hour, 2, 10, QLatin1Char('0'));
}

// Always five rows; the busiest day falls back to "No visits" when its date is invalid, and the
// busiest hour when it is negative. The hour range wraps at midnight: hour 23 reads "23:00 to
// 00:00".
QList<QPair<QString, QString>> summaryOf(const db::VisitorFigures& f)
{
    const QString none = QStringLiteral("No visits");
    QList<QPair<QString, QString>> rows{
        {QStringLiteral("Visits"), count(f.visits)},
        {QStringLiteral("Different plates"), count(f.differentPlates)},
        {QStringLiteral("Tickets issued"), count(f.tickets)},
        {QStringLiteral("Busiest day"),
         f.busiestDay.isValid() ? QStringLiteral("%1 (%2)").arg(sk::longDateText(f.busiestDay),
                                                                count(f.busiestDayVisits))
                                : none},
        {QStringLiteral("Busiest hour"),
         f.busiestHour >= 0 ? QStringLiteral("%1 to %2")
                                  .arg(hourText(f.busiestHour), hourText((f.busiestHour + 1) % 24))
                            : none},
    };
    // The sixth row appears only when the figures carry a count of plates over a limit; a count of
    // zero still shows the row.
    if (f.platesOverLimit)
        rows.append({QStringLiteral("Plates over a limit"), count(*f.platesOverLimit)});
    return rows;
}

} // namespace

frmVisitorStatistics::frmVisitorStatistics(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::frmVisitorStatistics>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);

    for (QChartView* view : {ui->chtOverTime, ui->chtWeekdayHour, ui->chtSuites, ui->chtPlates}) {
        // The charts are looked at, not worked: Tab goes from the period to the table to Save.
        view->setFocusPolicy(Qt::NoFocus);
        view->setRenderHint(QPainter::Antialiasing);
        view->setMinimumSize(360, 260);
    }
    QHeaderView* header = ui->tblSummary->horizontalHeader();
    // The measure column fits its longest name; the table stays between 300 and 340 pixels wide,
    // leaving the rest of the page to the charts.
    header->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    ui->tblSummary->setMinimumWidth(300);
    ui->tblSummary->setMaximumWidth(340);

    const QString format = QStringLiteral("MMM d, yyyy");
    ui->dtpFrom->setDisplayFormat(format);
    ui->dtpTo->setDisplayFormat(format);
    for (QDateEdit* edit : {ui->dtpFrom, ui->dtpTo}) {
        // Any single date change re-reads the period; the filter installed next gives the edits
        // their Tab handling.
        connect(edit, &QDateEdit::dateChanged, this, [this] { read(); });
        edit->installEventFilter(this);
    }
    ui->tblSummary->installEventFilter(this);
    // The table and charts are refreshed only through this signal, so a failed read leaves the
    // last figures on screen.
    connect(&m_statistics, &db::VisitorStatistics::changed, this,
            &frmVisitorStatistics::showFigures);
    connect(ui->cmdSave, &QPushButton::clicked, this, &frmVisitorStatistics::save);
    connect(ui->cmdClose, &QPushButton::clicked, this, &QDialog::reject);
}

frmVisitorStatistics::~frmVisitorStatistics() = default;

bool frmVisitorStatistics::load()
{
    const QDate today = QDate::currentDate();
    // Back one year and forward one day, so the period holds one year of days counting both ends.
    setPeriod(today.addYears(-1).addDays(1), today);
    ui->dtpFrom->setFocus();
    // Success is taken from the figures, not from read's return value: a period start that is
    // still invalid means the first read did not succeed.
    return m_statistics.figures().from.isValid();
}

void frmVisitorStatistics::setPeriod(const QDate& from, const QDate& to)
{
    // Without blocking, each setDate would fire dateChanged and read a half-set period, possibly
    // one ending before it starts.
    for (QDateEdit* edit : {ui->dtpFrom, ui->dtpTo})
        edit->blockSignals(true);
    ui->dtpFrom->setDate(from);
    ui->dtpTo->setDate(to);
    for (QDateEdit* edit : {ui->dtpFrom, ui->dtpTo})
        edit->blockSignals(false);
    read();
}

bool frmVisitorStatistics::read()
{
    try {
        m_statistics.setPeriod(ui->dtpFrom->date(), ui->dtpTo->date());
        return true;
    } catch (const sk::DbError& error) {
        sk::forms::ReportDatabaseError(error);
        return false;
    }
}

bool frmVisitorStatistics::eventFilter(QObject* watched, QEvent* event)
{
    // Ctrl+C in the table copies the whole row, measure and value, for pasting elsewhere.
    if (watched == ui->tblSummary && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        // With no current row nothing is copied, but the key is still consumed so the table does
        // not act on it.
        const int row = ui->tblSummary->currentRow();
        if (row >= 0)
            QGuiApplication::clipboard()->setText(ui->tblSummary->item(row, 0)->text() + u'\t' +
                                                  ui->tblSummary->item(row, 1)->text());
        return true;
    }
    // A date box would take Tab to its next part; here Tab leaves it, as from every other
    // box, and the arrow keys move between its parts.
    if (event->type() == QEvent::KeyPress && (watched == ui->dtpFrom || watched == ui->dtpTo)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Shift and keypad are ignored because Shift+Tab arrives as Backtab; any other modifier,
        // such as Ctrl+Tab, is left to the date edit.
        const Qt::KeyboardModifiers others =
            key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && others == 0) {
            // Tab moves forward and Backtab backward through the dialog's focus chain.
            focusNextPrevChild(key->key() == Qt::Key_Tab);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmVisitorStatistics::keyPressEvent(QKeyEvent* event)
{
    // Enter presses the focused button (its own key) and nothing else: in a date box or the
    // table it would otherwise press Save, the first button, as the dialog's default.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

QList<QPair<QString, QString>> frmVisitorStatistics::summaryRows() const
{
    QList<QPair<QString, QString>> rows;
    // Every row is expected to hold both items, which showFigures puts in each row it creates.
    for (int row = 0; row < ui->tblSummary->rowCount(); ++row)
        rows.append({ui->tblSummary->item(row, 0)->text(), ui->tblSummary->item(row, 1)->text()});
    return rows;
}

void frmVisitorStatistics::showFigures()
{
    const db::VisitorFigures& f = m_statistics.figures();
    const QList<QPair<QString, QString>> rows = summaryOf(f);
    QTableWidget* table = ui->tblSummary;
    // Read before the row count changes, since shrinking the table can clear or move the current
    // cell.
    const int current = table->currentRow();
    // The table takes ownership of each new item, and setItem deletes any item already in that
    // cell.
    table->setRowCount(int(rows.size()));
    for (int row = 0; row < rows.size(); ++row) {
        table->setItem(row, 0, new QTableWidgetItem(rows[row].first));
        table->setItem(row, 1, new QTableWidgetItem(rows[row].second));
    }
    // The row the operator was on stays current; at first, the first row.
    table->setCurrentCell(current >= 0 && current < table->rowCount() ? current : 0, 0);

    charts::showOverTime(ui->chtOverTime->chart(), f);
    charts::showWeekdayHour(ui->chtWeekdayHour->chart(), f);
    charts::showTopSuites(ui->chtSuites->chart(), f);
    charts::showTopPlates(ui->chtPlates->chart(), f);
}

void frmVisitorStatistics::save()
{
    sk::FileDialog::SaveOptions options;
    // The Documents folder is preferred; when the platform gives none or it does not exist, the
    // home folder is used.
    options.initialFolder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (options.initialFolder.isEmpty() || !QDir(options.initialFolder).exists())
        options.initialFolder = QDir::homePath();
    options.fileName = QStringLiteral("Visitor Statistics.png");
    options.filterDescription = QStringLiteral("PNG Picture or PDF Document");
    options.filterPattern = QStringLiteral("*.png *.pdf");
    options.title = QStringLiteral("Save Visitor Statistics");
    options.defaultSuffix = QStringLiteral("png");
    options.confirmOverwrite = true;
    // An empty result means the operator cancelled, and nothing is written.
    if (const std::optional<QString> path = sk::FileDialog::getSaveFileName(this, options))
        saveTo(*path);
}

bool frmVisitorStatistics::saveTo(const QString& chosen)
{
    QString path = chosen;
    // Lower-cased, so "Stats.PDF" is written as a PDF.
    const QString suffix = QFileInfo(path).suffix().toLower();
    // Another extension would leave a picture its name does not tell: it is kept and one added.
    if (suffix != QLatin1String("pdf") && suffix != QLatin1String("png"))
        path += QStringLiteral(".png");
    QWidget* page = ui->fraPage;
    bool saved = false;
    if (suffix == QLatin1String("pdf")) {
        QPdfWriter pdf(path);
        pdf.setPageOrientation(QPageLayout::Landscape);
        pdf.setTitle(windowTitle());
        // The page fits the paper by the document's resolution: one widget pixel per dot.
        const QSizeF inches = pdf.pageLayout().paintRect(QPageLayout::Inch).size();
        // The larger ratio decides so the page fits both ways: a 1100 by 800 page on a 10 by 7.5
        // inch paint area gives max(110, 106.7), rounded up to 111 dots per inch.
        pdf.setResolution(int(
            std::ceil(std::max(page->width() / inches.width(), page->height() / inches.height()))));
        QPainter painter;
        // When the painter cannot start on the file, saved stays false and the operator gets the
        // message below.
        if (painter.begin(&pdf)) {
            page->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
            // A chart view painting into a document drops its legend's markers and all but
            // the first entry: each chart's scene is drawn again over it, directly.
            for (QChartView* view :
                 {ui->chtOverTime, ui->chtWeekdayHour, ui->chtSuites, ui->chtPlates}) {
                // The chart's rectangle in page coordinates, the same coordinates the page was
                // rendered in.
                const QRect target(view->mapTo(page, QPoint()), view->size());
                // The area is filled first, with the view's background or else its palette's
                // window colour, so the chart painted by render does not show through the redrawn
                // scene.
                painter.fillRect(target, view->backgroundBrush().style() == Qt::NoBrush
                                             ? view->palette().window()
                                             : view->backgroundBrush());
                view->scene()->render(&painter, target, view->sceneRect());
            }
            // end reports whether the document was finished and written.
            saved = painter.end();
        }
    } else {
        // grab renders the page and its children into a pixmap; save returns false when the file
        // cannot be written.
        saved = page->grab().save(path, "PNG");
    }
    if (!saved)
        sk::MessageBox::show(QStringLiteral("The statistics could not be saved as %1.")
                                 .arg(QDir::toNativeSeparators(path)),
                             sk::MessageBox::Icon::Critical, sk::MessageBox::Buttons::Ok,
                             sk::MessageBox::Button::Ok, this);
    return saved;
}
