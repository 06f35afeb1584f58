#pragma once

#include "platform/Report.h"

#include <QMainWindow>

#include <memory>

class QComboBox;
class QLabel;
class QPrinter;
class QScrollArea;
class QSpinBox;

namespace sk::report {

// The modeless window in which a bound report is previewed, paged through, zoomed,
// printed and saved as PDF. It deletes itself when closed, and tells its owner first.
class PreviewWindow : public QMainWindow {
    Q_OBJECT
public:
    enum class ZoomMode { Factor, WholePage, PageWidth };

    explicit PreviewWindow(std::unique_ptr<Document> document, QWidget* parent = nullptr);
    ~PreviewWindow() override;

    const Document& document() const { return *m_document; }

    int currentPage() const { return m_page; } // 1-based
    void setCurrentPage(int page);
    void firstPage() { setCurrentPage(1); }
    void previousPage() { setCurrentPage(m_page - 1); }
    void nextPage() { setCurrentPage(m_page + 1); }
    void lastPage() { setCurrentPage(m_document->pageCount()); }

    ZoomMode zoomMode() const { return m_zoomMode; }
    // The scale in use: 1.0 shows the page at its printed size on the screen.
    double zoom() const;
    void setZoom(double factor);
    void setZoomMode(ZoomMode mode);

    // Print asks for a printer (and the pages) first; Save as PDF asks for a file.
    void print();
    void saveAsPdf();

signals:
    // The operator is closing the window; it goes away right after.
    void closing();
    void currentPageChanged(int page);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class PageView;
    void updatePageControls();
    void updateView();
    double fitZoom(ZoomMode mode) const;

    std::unique_ptr<Document> m_document;
    PageView* m_view = nullptr;
    QScrollArea* m_scroll = nullptr;
    QSpinBox* m_pageBox = nullptr;
    QLabel* m_pageCountLabel = nullptr;
    QComboBox* m_zoomBox = nullptr;
    QLabel* m_status = nullptr;
    QAction* m_first = nullptr;
    QAction* m_previous = nullptr;
    QAction* m_next = nullptr;
    QAction* m_last = nullptr;
    int m_page = 1;
    ZoomMode m_zoomMode = ZoomMode::Factor;
    double m_factor = 1.0;
    bool m_closed = false;
};

} // namespace sk::report
