/*
 * Shows a bound report in a window of its own: a toolbar for paging, zoom, printing and PDF
 * export, and a scroll area holding a PageView that draws one page through Document::renderPage.
 * The window owns the Document. Toolbar actions and the page spin box all go through
 * setCurrentPage, which clamps the page and refreshes the controls. Zoom is either a fixed factor
 * or a fit mode that is recomputed from the viewport on each resize. Printing and export hand the
 * work to the Document, and closing emits closing before the window deletes itself.
 */
#include "platform/ReportPreview.h"

#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "platform/ModalRunner.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStatusBar>
#include <QToolBar>
#include <QWheelEvent>

namespace sk::report {

namespace {
constexpr int kPageGap = 16; // pixels of grey around the page
// Item data for the two fit entries of the zoom box; being negative, they cannot clash with the
// percentage factors.
constexpr double kWholePage = -1;
constexpr double kPageWidth = -2;
} // namespace

// Draws the current page at the window's zoom.
class PreviewWindow::PageView : public QWidget {
public:
    explicit PageView(PreviewWindow* owner) : QWidget(owner), m_owner(owner)
    {
        setObjectName(QStringLiteral("pageView"));
        // paintEvent fills the whole widget itself, so Qt's background fill is not needed.
        setAutoFillBackground(false);
    }

    // Logical dpi divided by 1440 twips per inch, times the zoom: at 96 dpi and zoom 1.0 this
    // gives about 0.0667 pixels per twip, so a page 12240 twips wide is 816 pixels.
    double pixelsPerTwip() const { return m_owner->zoom() * logicalDpiX() / double(kTwipsPerInch); }
    QSize pageSizePixels() const
    {
        const QSizeF twips = m_owner->document().pageTwips();
        return {qRound(twips.width() * pixelsPerTwip()), qRound(twips.height() * pixelsPerTwip())};
    }
    // updateView sizes the view from this hint, and the constructor uses it for the first window
    // size.
    QSize sizeHint() const override { return pageSizePixels() + QSize(2 * kPageGap, 2 * kPageGap); }

protected:
    void wheelEvent(QWheelEvent* event) override
    {
        if (!(event->modifiers() & Qt::ControlModifier)) {
            // The ignored event goes on to the parent scroll area.
            event->ignore(); // the scroll area scrolls
            return;
        }
        // The two steps are inverses, so zooming in one notch and out one notch returns to the
        // same factor; setZoom switches to Factor mode and clamps the result.
        const double step = event->angleDelta().y() > 0 ? 1.25 : 0.8;
        m_owner->setZoom(m_owner->zoom() * step);
        event->accept();
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Dark));
        const QSize page = pageSizePixels();
        // The page is centred across the view's width, with the gap above it.
        const QPoint origin((width() - page.width()) / 2, kPageGap);
        // The shadow is drawn first and offset by 3 pixels, so the page covers all of it except
        // the right and bottom edges.
        painter.fillRect(QRect(origin + QPoint(3, 3), page), QColor(0, 0, 0, 80));
        painter.fillRect(QRect(origin, page), Qt::white);
        // renderPage expects the painter's origin at the page's top left; currentPage is 1-based
        // and renderPage's index is 0-based, hence the minus one.
        painter.translate(origin);
        m_owner->document().renderPage(&painter, m_owner->currentPage() - 1, pixelsPerTwip());
    }

private:
    PreviewWindow* m_owner;
};

PreviewWindow::PreviewWindow(std::unique_ptr<Document> document, QWidget* parent)
    : QMainWindow(parent), m_document(std::move(document))
{
    // Deletion on close also destroys the Document, which the window owns.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(m_document->definition().name);
    setWindowTitle(m_document->definition().caption);

    auto* bar = addToolBar(QStringLiteral("Report"));
    bar->setObjectName(QStringLiteral("tbrPreview"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);

    QAction* print = bar->addAction(QStringLiteral("&Print..."));
    print->setObjectName(QStringLiteral("actPrint"));
    print->setShortcut(QKeySequence::Print);
    connect(print, &QAction::triggered, this, &PreviewWindow::print);

    QAction* pdf = bar->addAction(QStringLiteral("Save as P&DF..."));
    pdf->setObjectName(QStringLiteral("actSavePdf"));
    // The toolbar's buttons take no focus and show no access keys: without a shortcut the
    // keyboard could not reach this command.
    pdf->setShortcut(QKeySequence::Save);
    connect(pdf, &QAction::triggered, this, &PreviewWindow::saveAsPdf);
    bar->addSeparator();

    m_first = bar->addAction(QStringLiteral("First"));
    m_first->setObjectName(QStringLiteral("actFirstPage"));
    m_first->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Home));
    connect(m_first, &QAction::triggered, this, &PreviewWindow::firstPage);
    m_previous = bar->addAction(QStringLiteral("Previous"));
    m_previous->setObjectName(QStringLiteral("actPreviousPage"));
    m_previous->setShortcut(QKeySequence(Qt::Key_PageUp));
    connect(m_previous, &QAction::triggered, this, &PreviewWindow::previousPage);

    m_pageBox = new QSpinBox(this);
    m_pageBox->setObjectName(QStringLiteral("spnPage"));
    // The lower bound of 1 keeps the range valid when the document has no pages.
    m_pageBox->setRange(1, qMax(1, m_document->pageCount()));
    // valueChanged fires only when the operator confirms the number, not on each digit typed.
    m_pageBox->setKeyboardTracking(false);
    m_pageBox->setToolTip(QStringLiteral("Page"));
    bar->addWidget(m_pageBox);
    connect(m_pageBox, &QSpinBox::valueChanged, this, &PreviewWindow::setCurrentPage);
    m_pageCountLabel = new QLabel(QStringLiteral(" of %1 ").arg(m_document->pageCount()), this);
    m_pageCountLabel->setObjectName(QStringLiteral("lblPageCount"));
    bar->addWidget(m_pageCountLabel);

    m_next = bar->addAction(QStringLiteral("Next"));
    m_next->setObjectName(QStringLiteral("actNextPage"));
    m_next->setShortcut(QKeySequence(Qt::Key_PageDown));
    connect(m_next, &QAction::triggered, this, &PreviewWindow::nextPage);
    m_last = bar->addAction(QStringLiteral("Last"));
    m_last->setObjectName(QStringLiteral("actLastPage"));
    m_last->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_End));
    connect(m_last, &QAction::triggered, this, &PreviewWindow::lastPage);
    bar->addSeparator();

    m_zoomBox = new QComboBox(this);
    m_zoomBox->setObjectName(QStringLiteral("cboZoom"));
    m_zoomBox->addItem(QStringLiteral("Whole Page"), kWholePage);
    m_zoomBox->addItem(QStringLiteral("Page Width"), kPageWidth);
    // Each percentage stores its factor (0.5 to 2.0) as item data; setZoom looks it up with
    // findData.
    for (int percent : {50, 75, 100, 150, 200})
        m_zoomBox->addItem(QStringLiteral("%1%").arg(percent), percent / 100.0);
    // Selects 100%, matching the initial factor of 1.0.
    m_zoomBox->setCurrentIndex(m_zoomBox->findData(1.0));
    m_zoomBox->setToolTip(QStringLiteral("Zoom"));
    bar->addWidget(m_zoomBox);
    // activated fires only on the operator's choice, so setting the current index from setZoom or
    // setZoomMode does not call back here.
    connect(m_zoomBox, &QComboBox::activated, this, [this](int index) {
        const double value = m_zoomBox->itemData(index).toDouble();
        if (value == kWholePage)
            setZoomMode(ZoomMode::WholePage);
        else if (value == kPageWidth)
            setZoomMode(ZoomMode::PageWidth);
        else
            setZoom(value);
    });
    bar->addSeparator();

    QAction* close = bar->addAction(QStringLiteral("&Close"));
    close->setObjectName(QStringLiteral("actClose"));
    connect(close, &QAction::triggered, this, &QWidget::close);

    m_view = new PageView(this);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("scrPage"));
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The view is not resized by the scroll area; updateView sets its size, and the scroll bars
    // follow the zoom.
    m_scroll->setWidget(m_view);
    setCentralWidget(m_scroll);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    statusBar()->addWidget(m_status);

    // Wide enough for the page at its printed size, as tall as the screen allows.
    const QSize page = m_view->sizeHint();
    QSize size(page.width() + 40, page.height() + 120);
    if (QScreen* screen = this->screen())
        size = size.boundedTo(screen->availableGeometry().size() * 0.9);
    resize(size);

    updatePageControls();
    updateView();
}

PreviewWindow::~PreviewWindow() = default;

void PreviewWindow::setCurrentPage(int page)
{
    // With no pages the range is 1..1. Returning early on the same page emits no signal and keeps
    // the scroll position.
    page = qBound(1, page, qMax(1, m_document->pageCount()));
    if (page == m_page)
        return;
    m_page = page;
    updatePageControls();
    // A new page is shown from its top.
    m_scroll->verticalScrollBar()->setValue(0);
    m_view->update();
    emit currentPageChanged(m_page);
}

void PreviewWindow::updatePageControls()
{
    const int count = m_document->pageCount();
    // Without the blocker, setValue would fire valueChanged back into setCurrentPage.
    const QSignalBlocker block(m_pageBox);
    m_pageBox->setValue(m_page);
    m_first->setEnabled(m_page > 1);
    m_previous->setEnabled(m_page > 1);
    // With zero pages the count is 0, so Next and Last stay disabled along with First and Previous
    // on page 1.
    m_next->setEnabled(m_page < count);
    m_last->setEnabled(m_page < count);
    m_status->setText(QStringLiteral("Page %1 of %2").arg(m_page).arg(count));
}

double PreviewWindow::fitZoom(ZoomMode mode) const
{
    const QSizeF twips = m_document->pageTwips();
    const double perTwip = logicalDpiX() / double(kTwipsPerInch);
    // Room for the page is the largest viewport less the gap on every side and a vertical scroll
    // bar's width.
    const QSize room = m_scroll->maximumViewportSize() - QSize(2 * kPageGap, 2 * kPageGap) -
                       QSize(m_scroll->verticalScrollBar()->sizeHint().width(), 0);
    const double byWidth = room.width() / (twips.width() * perTwip);
    const double byHeight = room.height() / (twips.height() * perTwip);
    // Example: room 800×600 and a page of 816×1056 pixels at zoom 1.0 give 0.98 by width and about
    // 0.57 by height; Whole Page takes 0.57, Page Width takes 0.98.
    const double zoom = mode == ZoomMode::WholePage ? qMin(byWidth, byHeight) : byWidth;
    return qBound(0.1, zoom, 8.0);
}

double PreviewWindow::zoom() const
{
    // Fit modes are computed on every call, so they track the viewport; m_factor keeps the last
    // fixed factor for a return to Factor mode.
    return m_zoomMode == ZoomMode::Factor ? m_factor : fitZoom(m_zoomMode);
}

void PreviewWindow::setZoom(double factor)
{
    m_zoomMode = ZoomMode::Factor;
    m_factor = qBound(0.1, factor, 8.0);
    // findData compares exact values, so a factor such as 1.25 from the wheel matches no entry and
    // the box selection is left as it is.
    const int index = m_zoomBox->findData(m_factor);
    if (index >= 0)
        m_zoomBox->setCurrentIndex(index);
    updateView();
}

void PreviewWindow::setZoomMode(ZoomMode mode)
{
    if (mode == ZoomMode::Factor) {
        // Returns to the last fixed factor kept.
        setZoom(m_factor);
        return;
    }
    m_zoomMode = mode;
    m_zoomBox->setCurrentIndex(
        m_zoomBox->findData(mode == ZoomMode::WholePage ? kWholePage : kPageWidth));
    updateView();
}

void PreviewWindow::updateView()
{
    m_view->resize(m_view->sizeHint());
    m_view->update();
}

void PreviewWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // Only the fit modes depend on the viewport's size.
    if (m_zoomMode != ZoomMode::Factor)
        updateView();
}

void PreviewWindow::print()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(m_document->definition().caption);
    QPrintDialog dialog(&printer, this);
    dialog.setOptions(QAbstractPrintDialog::PrintPageRange |
                      QAbstractPrintDialog::PrintCurrentPage |
                      QAbstractPrintDialog::PrintShowPageSize);
    // Limits the range the operator can enter to the document's pages.
    dialog.setMinMax(1, qMax(1, m_document->pageCount()));
    if (sk::execModal(&dialog) != QDialog::Accepted)
        return;

    int first = 0;
    int last = 0;
    // Maps the dialog's choice onto Document::print's 1-based first and last; a choice of all
    // pages leaves both at 0.
    if (printer.printRange() == QPrinter::PageRange) {
        first = printer.fromPage();
        last = printer.toPage();
    } else if (printer.printRange() == QPrinter::CurrentPage) {
        first = last = m_page;
    }
    if (!m_document->print(&printer, first, last))
        sk::MessageBox::show(QStringLiteral("The report could not be printed."),
                             sk::MessageBox::Icon::Critical, sk::MessageBox::Buttons::Ok,
                             sk::MessageBox::Button::Ok, this);
}

void PreviewWindow::saveAsPdf()
{
    sk::FileDialog::SaveOptions options;
    options.initialFolder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Falls back to the home folder when the documents location is unknown or missing.
    if (options.initialFolder.isEmpty() || !QDir(options.initialFolder).exists())
        options.initialFolder = QDir::homePath();
    options.fileName = m_document->definition().caption + QStringLiteral(".pdf");
    options.filterDescription = QStringLiteral("PDF Files");
    options.filterPattern = QStringLiteral("*.pdf");
    options.title = QStringLiteral("Save as PDF");
    options.defaultSuffix = QStringLiteral("pdf");
    options.confirmOverwrite = true;
    const std::optional<QString> path = sk::FileDialog::getSaveFileName(this, options);
    // No path means the operator cancelled.
    if (!path)
        return;
    if (!m_document->exportPdf(*path))
        sk::MessageBox::show(QStringLiteral("The report could not be saved as %1.")
                                 .arg(QDir::toNativeSeparators(*path)),
                             sk::MessageBox::Icon::Critical, sk::MessageBox::Buttons::Ok,
                             sk::MessageBox::Button::Ok, this);
}

void PreviewWindow::closeEvent(QCloseEvent* event)
{
    // The owner's handler never keeps the window open.
    if (!m_closed) {
        m_closed = true;
        emit closing();
    }
    // Accepted in every case; the deletion set up in the constructor follows.
    event->accept();
}

} // namespace sk::report
