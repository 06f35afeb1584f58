#pragma once

#include <QDate>
#include <QList>
#include <QPageSize>
#include <QSizeF>
#include <QString>

#include <memory>

class QFont;
class QPainter;
class QPrinter;

// A small banded report engine: a report is defined as data (bands holding labels, bound
// text fields and lines, measured in twips), bound to a source of rows, paginated once,
// and rendered to any painter (preview, printer, PDF). It knows nothing of the program's
// tables.
namespace sk::report {

constexpr int kTwipsPerInch = 1440;
constexpr int kTwipsPerPoint = 20;

struct Font {
    QString family = QStringLiteral("Arial");
    double pointSize = 7.8;
    bool bold = false;
    bool italic = false;
};

enum class ItemKind { Label, TextField, Line };

struct Item {
    ItemKind kind = ItemKind::Label;
    QString name;
    // A label's text (the codes %D, %p and %P are replaced when printing) or the name of
    // the field a text field shows.
    QString text;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    Qt::Alignment alignment = Qt::AlignLeft;
    bool hasFont = false; // otherwise the report's font
    Font font;
    int lineWidth = 15; // twips; a line's pen
};

// Shorthands for definitions written as tables.
Item label(const QString& name, const QString& text, int left, int top, int width, int height);
Item textField(const QString& name, const QString& field, int left, int top, int width, int height);
Item line(const QString& name, int left, int top, int width, int height);

struct Band {
    int height = 0;
    QList<Item> items;
};

enum class BandKind { ReportHeader, PageHeader, Detail, PageFooter, ReportFooter };

struct Definition {
    QString name;
    QString caption; // the preview window's title
    int width = 0;   // twips
    int leftMargin = kTwipsPerInch;
    int topMargin = kTwipsPerInch;
    int rightMargin = kTwipsPerInch;
    int bottomMargin = kTwipsPerInch;
    Font font;
    Band reportHeader;
    Band pageHeader;
    Band detail;
    Band pageFooter;
    Band reportFooter;

    const Band& band(BandKind kind) const;
};

// Where the rows come from. Rows are read on demand while a page is drawn, so a source
// may be large; the row count must stay fixed while it is bound.
class RowSource {
public:
    virtual ~RowSource();
    virtual int rowCount() const = 0;
    // The field's value as text; an unknown field gives an empty text.
    virtual QString text(int row, const QString& field) const = 0;
};

// A source over rows held in memory, for small reports and tests.
class TableRowSource : public RowSource {
public:
    TableRowSource(QStringList fields, QList<QStringList> rows);
    int rowCount() const override;
    QString text(int row, const QString& field) const override;

private:
    QStringList m_fields;
    QList<QStringList> m_rows;
};

struct PlacedBand {
    BandKind kind;
    int top = 0;  // twips from the top of the page
    int row = -1; // the detail's row
};

struct Page {
    QList<PlacedBand> bands;
};

// Lays the bands out on pages of the given size (twips), with the definition's margins.
// A band never splits; a detail that does not fit goes to the next page, and a band too
// tall for any page is placed on a page of its own rather than lost.
QList<Page> paginate(const Definition& definition, int rowCount, QSizeF pageTwips);

// The family to ask for: a font that is missing is replaced by an installed family with
// the same metrics, so that columns fit as designed.
QString resolveFamily(const QString& family);
// A font sized in logical units of twips; point sizes would be scaled twice on
// high-resolution devices with a transformed painter.
QFont twipsFont(const Font& font);

QPageSize defaultPageSize();

// A definition bound to its rows, paginated once for one page size.
class Document {
public:
    Document(Definition definition, std::unique_ptr<RowSource> rows,
             const QPageSize& pageSize = defaultPageSize());
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    const Definition& definition() const { return m_definition; }
    const RowSource& rows() const { return *m_rows; }
    QPageSize pageSize() const { return m_pageSize; }
    QSizeF pageTwips() const { return m_pageTwips; }
    int pageCount() const { return int(m_pages.size()); }
    const QList<Page>& pages() const { return m_pages; }

    // The date that %D shows; the day the report was bound.
    QDate reportDate() const { return m_date; }
    void setReportDate(const QDate& date) { m_date = date; }

    // Draws page `index` (0-based) with the painter's origin at the page's top left
    // corner, at the given device pixels per twip.
    void renderPage(QPainter* painter, int index, double pixelsPerTwip) const;
    void renderPage(QPainter* painter, const Page& page, int index, int pageCount,
                    double pixelsPerTwip) const;

    // Prints pages first..last (1-based; 0 for all) on the printer's paper. Paper of
    // another size is paginated for itself. False when the device could not be opened.
    bool print(QPrinter* printer, int first = 0, int last = 0) const;
    bool exportPdf(const QString& path) const;

    // A label's text with the codes replaced.
    QString expandCodes(const QString& text, int pageNumber, int pageCount) const;

private:
    Definition m_definition;
    std::unique_ptr<RowSource> m_rows;
    QPageSize m_pageSize;
    QSizeF m_pageTwips;
    QList<Page> m_pages;
    QDate m_date;
};

} // namespace sk::report
