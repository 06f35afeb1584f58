/*
 * Describes and renders banded reports. Item builders fill a Definition, and paginate() lays the
 * bands of a given row count out on pages in twips. The font helpers map report fonts to installed
 * families at twip sizes. Document paginates once for its page size when constructed. renderPage()
 * scales the painter from twips to device pixels and draws each placed band's items, filling text
 * fields from the RowSource. print() lays out again when the paper differs from that size, and
 * exportPdf() sets up a PDF printer and goes through print().
 */
#include "platform/Report.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontDatabase>
#include <QHash>
#include <QLocale>
#include <QPainter>
#include <QPrinter>

namespace sk::report {

const Band& Definition::band(BandKind kind) const
{
    // ReportFooter, or any value outside the enum, falls through to reportFooter.
    switch (kind) {
    case BandKind::ReportHeader:
        return reportHeader;
    case BandKind::PageHeader:
        return pageHeader;
    case BandKind::Detail:
        return detail;
    case BandKind::PageFooter:
        return pageFooter;
    case BandKind::ReportFooter:
        break;
    }
    return reportFooter;
}

Item label(const QString& name, const QString& text, int left, int top, int width, int height)
{
    Item item;
    item.kind = ItemKind::Label;
    item.name = name;
    item.text = text;
    item.left = left;
    item.top = top;
    item.width = width;
    item.height = height;
    return item;
}

Item textField(const QString& name, const QString& field, int left, int top, int width, int height)
{
    // For a text field, `text` holds the field name, which RowSource::text() looks up when the
    // item is drawn.
    Item item = label(name, field, left, top, width, height);
    item.kind = ItemKind::TextField;
    return item;
}

Item line(const QString& name, int left, int top, int width, int height)
{
    Item item = label(name, QString(), left, top, width, height);
    item.kind = ItemKind::Line;
    return item;
}

RowSource::~RowSource() = default;

TableRowSource::TableRowSource(QStringList fields, QList<QStringList> rows)
    : m_fields(std::move(fields)), m_rows(std::move(rows))
{
}

int TableRowSource::rowCount() const
{
    return int(m_rows.size());
}

QString TableRowSource::text(int row, const QString& field) const
{
    // indexOf gives -1 for an unknown field, so unknown fields and out-of-range rows read as
    // empty.
    const int column = int(m_fields.indexOf(field));
    if (row < 0 || row >= m_rows.size() || column < 0)
        return QString();
    // value() also gives an empty string when the row has fewer columns than fields.
    return m_rows.at(row).value(column);
}

// ---- Pagination --------------------------------------------------------------------------

QList<Page> paginate(const Definition& d, int rowCount, QSizeF pageTwips)
{
    const int top = d.topMargin;
    // Page footers sit at a fixed place. For example, a height of 15840 less a 1440 margin and a
    // 720 footer puts them at 13680.
    const int footerTop = int(pageTwips.height()) - d.bottomMargin - d.pageFooter.height;

    QList<Page> pages;
    int y = 0;
    int bodyTop = 0; // where the first band after the headers starts

    auto startPage = [&] {
        pages.append(Page{});
        y = top;
        // Only the first page gets the report header.
        if (pages.size() == 1) {
            pages.last().bands.append({BandKind::ReportHeader, y, -1});
            y += d.reportHeader.height;
        }
        pages.last().bands.append({BandKind::PageHeader, y, -1});
        y += d.pageHeader.height;
        bodyTop = y;
    };
    // A band that does not fit moves to a new page, unless the page has nothing else on it
    // yet: then it could fit nowhere, and it is placed here (and cut by the page footer).
    auto place = [&](BandKind kind, int row) {
        const int height = d.band(kind).height;
        if (y + height > footerTop && y > bodyTop)
            startPage();
        pages.last().bands.append({kind, y, row});
        y += height;
    };

    startPage();
    for (int row = 0; row < rowCount; ++row)
        place(BandKind::Detail, row);
    // The report footer follows the last detail band and can move to a page of its own.
    place(BandKind::ReportFooter, -1);

    // Every page gets the page footer at the same place, after its other bands are laid out.
    for (Page& page : pages)
        page.bands.append({BandKind::PageFooter, footerTop, -1});
    return pages;
}

// ---- Fonts -------------------------------------------------------------------------------

QString resolveFamily(const QString& family)
{
    // Each asked-for family is cached, including those kept unchanged, so the font database is
    // read once per name.
    static QHash<QString, QString> resolved;
    const auto known = resolved.constFind(family);
    if (known != resolved.constEnd())
        return *known;

    // Metric-compatible families of the common office fonts.
    static const QHash<QString, QStringList> substitutes = {
        {QStringLiteral("arial"), {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo")}},
        {QStringLiteral("helvetica"), {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo")}},
        {QStringLiteral("times new roman"),
         {QStringLiteral("Liberation Serif"), QStringLiteral("Tinos")}},
        {QStringLiteral("courier new"),
         {QStringLiteral("Liberation Mono"), QStringLiteral("Cousine")}},
    };
    QString result = family;
    const QStringList installed = QFontDatabase::families();
    // An installed family is kept; otherwise the first installed substitute is used; failing both,
    // the name stays as given.
    if (!installed.contains(family, Qt::CaseInsensitive)) {
        for (const QString& candidate : substitutes.value(family.toLower())) {
            if (installed.contains(candidate, Qt::CaseInsensitive)) {
                result = candidate;
                break;
            }
        }
    }
    resolved.insert(family, result);
    return result;
}

QFont twipsFont(const Font& font)
{
    QFont f;
    f.setFamily(resolveFamily(font.family));
    // Sizes are in twips, since the painter is scaled to twips; qMax keeps very small fonts at
    // least 1.
    f.setPixelSize(qMax(1, qRound(font.pointSize * kTwipsPerPoint)));
    f.setBold(font.bold);
    f.setItalic(font.italic);
    // Unhinted outlines keep the text's width the same at every zoom and on paper.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QPageSize defaultPageSize()
{
    // The page size of the default printer.
    QPrinter printer;
    return printer.pageLayout().pageSize();
}

// ---- Document ----------------------------------------------------------------------------

namespace {
QSizeF twipsOf(const QPageSize& size)
{
    return size.size(QPageSize::Point) * kTwipsPerPoint;
}
} // namespace

Document::Document(Definition definition, std::unique_ptr<RowSource> rows,
                   const QPageSize& pageSize)
    : m_definition(std::move(definition)), m_rows(std::move(rows)), m_pageSize(pageSize),
      m_pageTwips(twipsOf(pageSize)), m_date(QDate::currentDate())
{
    // A null source becomes an empty one, so m_rows is never null. With 0 rows, the layout still
    // gives one page of headers and footers.
    if (!m_rows)
        m_rows = std::make_unique<TableRowSource>(QStringList(), QList<QStringList>());
    m_pages = paginate(m_definition, m_rows->rowCount(), m_pageTwips);
}

Document::~Document() = default;

// %D becomes the construction date in the locale's long format, %p the 1-based page number and %P
// the page count. Other codes and a trailing % are copied as they are. For example, "Page %p of
// %P" on page 2 of 5 reads "Page 2 of 5".
QString Document::expandCodes(const QString& text, int pageNumber, int pageCount) const
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('%') && i + 1 < text.size()) {
            const QChar code = text.at(i + 1);
            if (code == QLatin1Char('D')) {
                out += QLocale().toString(m_date, QLocale::LongFormat);
                ++i;
                continue;
            }
            if (code == QLatin1Char('p')) {
                out += QString::number(pageNumber);
                ++i;
                continue;
            }
            if (code == QLatin1Char('P')) {
                out += QString::number(pageCount);
                ++i;
                continue;
            }
        }
        out += text.at(i);
    }
    return out;
}

void Document::renderPage(QPainter* painter, int index, double pixelsPerTwip) const
{
    // An index outside the pages draws nothing.
    if (index < 0 || index >= m_pages.size())
        return;
    renderPage(painter, m_pages.at(index), index, pageCount(), pixelsPerTwip);
}

void Document::renderPage(QPainter* painter, const Page& page, int index, int count,
                          double pixelsPerTwip) const
{
    const Definition& d = m_definition;
    const QFont reportFont = twipsFont(d.font);

    // save() and restore() keep the scaling and pens from reaching the caller's painter.
    painter->save();
    painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter->scale(pixelsPerTwip, pixelsPerTwip);
    painter->setPen(Qt::black);

    for (const PlacedBand& placed : page.bands) {
        for (const Item& item : d.band(placed.kind).items) {
            // Only the left margin is added here, since the band's top already includes the top
            // margin.
            const QRectF box(d.leftMargin + item.left, placed.top + item.top, item.width,
                             item.height);
            if (item.kind == ItemKind::Line) {
                // The line runs corner to corner of its box, so a height of 0 gives a horizontal
                // line. A flat cap keeps its ends within the box.
                painter->setPen(QPen(Qt::black, item.lineWidth, Qt::SolidLine, Qt::FlatCap));
                painter->drawLine(box.topLeft(), box.bottomRight());
                painter->setPen(Qt::black);
                continue;
            }
            painter->setFont(item.hasFont ? twipsFont(item.font) : reportFont);
            // Only the item's horizontal alignment is used; text always hangs from the top, on one
            // line.
            const int flags =
                int(item.alignment & Qt::AlignHorizontal_Mask) | Qt::AlignTop | Qt::TextSingleLine;
            if (item.kind == ItemKind::Label) {
                // Fixed texts are designed to fit; a code that grows (a long date) shows
                // whole rather than cut.
                painter->drawText(box, flags | Qt::TextDontClip,
                                  expandCodes(item.text, index + 1, count));
            } else {
                // Data of any length keeps to its column.
                painter->drawText(box, flags, m_rows->text(placed.row, item.text));
            }
        }
    }
    painter->restore();
}

bool Document::print(QPrinter* printer, int first, int last) const
{
    // Coordinates then start at the paper's edge, and the Definition's margins supply the white
    // space.
    printer->setFullPage(true);
    const QSizeF paper = printer->pageLayout().fullRect(QPageLayout::Point).size() * kTwipsPerPoint;
    // Paper within one twip of the layout's page reuses the stored pages.
    const bool samePaper = qAbs(paper.width() - m_pageTwips.width()) < 1 &&
                           qAbs(paper.height() - m_pageTwips.height()) < 1;
    const QList<Page> pages =
        samePaper ? m_pages : paginate(m_definition, m_rows->rowCount(), paper);

    const int count = int(pages.size());
    // first and last are 1-based, and 0 means no limit. For example, with 5 pages, first 7 prints
    // from 5, and last 3 with from 4 is raised to 4.
    const int from = first > 0 ? qMin(first, count) : 1;
    const int to = last > 0 ? qBound(from, last, count) : count;

    QPainter painter;
    if (!painter.begin(printer))
        return false;
    // Converts the printer's dots per inch into device pixels per twip for renderPage().
    const double pixelsPerTwip = printer->resolution() / double(kTwipsPerInch);
    // A printer that cannot make copies itself (a PDF file) gets the pages again.
    const int copies = printer->supportsMultipleCopies() ? 1 : qMax(1, printer->copyCount());
    bool firstSheet = true;
    for (int copy = 0; copy < copies; ++copy) {
        for (int number = from; number <= to; ++number) {
            // A new sheet comes before every page except the first, copies included.
            if (!firstSheet)
                printer->newPage();
            firstSheet = false;
            renderPage(&painter, pages.at(number - 1), number - 1, count, pixelsPerTwip);
        }
    }
    // The result reports whether the painter finished on the printer.
    return painter.end();
}

bool Document::exportPdf(const QString& path) const
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageSize(m_pageSize);
    printer.setPageOrientation(QPageLayout::Portrait);
    // Zero margins and the document's page size make the PDF page match the stored layout, so
    // print() reuses it.
    printer.setPageMargins(QMarginsF(0, 0, 0, 0));
    printer.setDocName(m_definition.caption);
    printer.setCreator(QCoreApplication::applicationName());
    return print(&printer);
}

} // namespace sk::report
