/*
 * Tests the report engine end to end: paginating bands into pages, expanding the %D, %p and %P
 * codes, the font it picks, PDF export read back as text, drawing a page into an image, and the
 * preview window's paging, zoom, saving and printing. listDefinition, members and bandKinds build
 * a small list report and its rows, and reduce a laid-out page to the kinds of its bands. Tests
 * that show messages or dialogs, or write files, first create a TestEnv. sk::FileDialog is given
 * queued answers, and sk::MessageBox is checked through the messages it recorded. The test that
 * changes the application's name sets it back before it checks anything.
 */
#include "PdfText.h"
#include "TestEnv.h"

#include "platform/DbError.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "platform/Report.h"
#include "platform/ReportPreview.h"

#include <QAction>
#include <QComboBox>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSpinBox>

using namespace sk::report;

namespace {

// A list in the shape of the program's reports: a title once, a dated heading on every
// page, one line per row, and a numbered footer.
Definition listDefinition()
{
    // Positions and sizes are in twips, 1440 to the inch, which is the scale renderPage is given
    // below.
    Definition d;
    d.name = QStringLiteral("drList");
    d.caption = QStringLiteral("List Report");
    d.width = 7968;
    Item title = label("lblTitle", "Members List", 2640, 144, 2736, 288);
    title.alignment = Qt::AlignHCenter;
    title.hasFont = true;
    title.font.pointSize = 12;
    d.reportHeader = {438, {title}};
    // %D in the page header becomes the report date on every page.
    d.pageHeader = {726,
                    {label("lblDate", "%D", 3288, 72, 1440, 240),
                     label("lblName", "Member Name:", 0, 432, 1440, 288),
                     label("lblNumber", "Member No:", 2880, 432, 1440, 288)}};
    d.detail = {474,
                {textField("txtName", "Name", 144, 144, 2500, 288),
                 textField("txtNumber", "Number", 2880, 144, 1440, 288)}};
    d.pageFooter = {
        582,
        {line("Line1", 0, 144, 7920, 0), label("lblPage", "Page %p of %P", 6624, 288, 1296, 288)}};
    d.reportFooter = {360, {}};
    return d;
}

// Rows are numbered from 1 and padded to three digits, Member001 with number 1001, so text read
// back from a PDF can be checked by position.
std::unique_ptr<RowSource> members(int count)
{
    QList<QStringList> rows;
    for (int i = 1; i <= count; ++i)
        rows.append({QStringLiteral("Member%1").arg(i, 3, 10, QLatin1Char('0')),
                     QString::number(1000 + i)});
    return std::make_unique<TableRowSource>(QStringList{"Name", "Number"}, rows);
}

QStringList bandKinds(const Page& page)
{
    // The index follows the band kinds in the order report header, page header, detail, page
    // footer, report footer, so int(b.kind) must run from 0 to 4 in that order.
    static const char* names[] = {"RH", "PH", "D", "PF", "RF"};
    QStringList out;
    for (const PlacedBand& b : page.bands)
        out.append(QString::fromLatin1(names[int(b.kind)]));
    return out;
}

} // namespace

class TestReport : public QObject {
    Q_OBJECT

private slots:
    void paginationKeepsBandsWholeAndFootersAtTheBottom()
    {
        Definition d;
        // With 1000-twip margins on a 10000-twip page the body ends at 9000, and the 600-twip page
        // footer starts at 8400.
        d.topMargin = d.bottomMargin = 1000;
        d.reportHeader.height = 500;
        d.pageHeader.height = 700;
        d.detail.height = 500;
        d.pageFooter.height = 600;
        d.reportFooter.height = 400;
        const QSizeF page(12000, 10000); // body from 1000 to 8400 above the footer

        // Page 1 holds (8400 - 2200) / 500 = 12 rows, later pages (8400 - 1700) / 500 = 13;
        // the report footer does not fit after row 25 and gets a page of its own.
        const QList<Page> pages = paginate(d, 25, page);
        QCOMPARE(pages.size(), 3);
        QCOMPARE(bandKinds(pages[0]).mid(0, 3), (QStringList{"RH", "PH", "D"}));
        QCOMPARE(bandKinds(pages[0]).count("D"), 12);
        QCOMPARE(bandKinds(pages[1]).count("D"), 13);
        // Page 3 has no detail, and the report footer comes before the page footer.
        QCOMPARE(bandKinds(pages[2]), (QStringList{"PH", "RF", "PF"}));
        // The tops add up: report header at the 1000 margin, page header 500 below it, first row
        // after 700 more.
        QCOMPARE(pages[0].bands[0].top, 1000);
        QCOMPARE(pages[0].bands[1].top, 1500);
        QCOMPARE(pages[0].bands[2].top, 2200);
        QCOMPARE(pages[1].bands[1].top, 1700);
        // row is zero-based: page 2 starts with row 12, the thirteenth, and its thirteenth detail
        // band, bands[13], is row 24.
        QCOMPARE(pages[1].bands[1].row, 12);
        QCOMPARE(pages[1].bands[13].row, 24);
        // Every page, the last included, ends with the page footer at 8400, however few bands come
        // before it.
        for (const Page& p : pages) {
            QCOMPARE(p.bands.last().kind, BandKind::PageFooter);
            QCOMPARE(p.bands.last().top, 8400);
        }

        // One row fewer: the footer fits on page 2.
        const QList<Page> fewer = paginate(d, 24, page);
        // Page 2 then ends its 12 rows at 1700 + 12 * 500 = 7700, and the 400-twip report footer
        // fits below it, up to 8100.
        QCOMPARE(fewer.size(), 2);
        QCOMPARE(bandKinds(fewer[1]).mid(bandKinds(fewer[1]).size() - 2),
                 (QStringList{"RF", "PF"}));

        // No rows: one page with every band but the detail.
        QCOMPARE(bandKinds(paginate(d, 0, page).value(0)), (QStringList{"RH", "PH", "RF", "PF"}));

        // A detail taller than any page still prints, one to a page, and the run ends.
        d.detail.height = 9000;
        // Three rows taller than the page, one to a page, and a fourth page for the report footer.
        const QList<Page> tall = paginate(d, 3, page);
        QCOMPARE(tall.size(), 4);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(bandKinds(tall[i]).count("D"), 1);
    }

    void codesAreReplaced()
    {
        // Expanding codes needs no rows; the date is fixed so %D has a known value.
        Document doc(listDefinition(), members(0));
        doc.setReportDate(QDate(2004, 3, 5));
        // The two numbers are passed in as the page number and the page count.
        QCOMPARE(doc.expandCodes("Page %p of %P", 2, 5), QStringLiteral("Page 2 of 5"));
        QCOMPARE(doc.expandCodes("%D", 1, 1),
                 QLocale().toString(QDate(2004, 3, 5), QLocale::LongFormat));
        // A % followed by no known code, or standing at the end, is kept as written.
        QCOMPARE(doc.expandCodes("100% sure %x %", 1, 1), QStringLiteral("100% sure %x %"));
    }

    void arialKeepsItsMetrics()
    {
        Font font;
        const QFont f = twipsFont(font);
        QCOMPARE(f.pixelSize(), 156); // 7.8 points of 20 twips
        const QString family = QFontInfo(f).family();
        // Arial or one of two faces with the same metrics is accepted, depending on which fonts
        // the system has.
        QVERIFY2(family == "Arial" || family == "Liberation Sans" || family == "Arimo",
                 qPrintable(family));
        // Arial's digits are 1139/2048 of an em; a wider stand-in would push columns apart.
        QFont big = f;
        big.setPixelSize(2048);
        big.setKerning(false);
        // At 2048 pixels to the em, ten digits measure 10 * 1139 = 11390 pixels; kerning is off so
        // only the advances add up.
        QCOMPARE(qRound(QFontMetricsF(big).horizontalAdvance("0123456789")), 11390);
    }

    void pdfHasTitleOnceHeadingsOnEveryPageAndPageNumbers()
    {
        sk::test::TestEnv env;
        // 60 rows on Letter: 23 + 24 fill two pages and the last 13 fall on page 3.
        Document doc(listDefinition(), members(60), QPageSize(QPageSize::Letter));
        // Letter leaves 23 rows on page 1 and 24 on the others.
        QCOMPARE(doc.pageCount(), 3);
        const QString path = env.programFolder() + "/list.pdf";
        QVERIFY(doc.exportPdf(path));

        const QStringList pages = sk::test::pdfPages(path);
        QCOMPARE(pages.size(), 3);
        // No report date is set here, so %D shows today's date.
        const QString date = QLocale().toString(QDate::currentDate(), QLocale::LongFormat);
        QStringList all;
        for (int i = 0; i < 3; ++i) {
            const QStringList lines = sk::test::squeezedLines(pages[i]);
            // The title is in the report header, which prints on page 1 and nowhere else.
            QCOMPARE(pages[i].count("Members List"), i == 0 ? 1 : 0);
            QVERIFY2(lines.contains(date), qPrintable(pages[i]));
            // Both heading labels come out as one line of the extracted text.
            QVERIFY(lines.contains("Member Name: Member No:"));
            // The page label in the footer is the last line of each page.
            QCOMPARE(lines.last(), QStringLiteral("Page %1 of 3").arg(i + 1));
            for (const QString& line : lines)
                if (line.startsWith("Member0"))
                    all.append(line);
        }
        QCOMPARE(all.size(), 60);
        QCOMPARE(all.first(), QStringLiteral("Member001 1001"));
        // all[22] is row 23, the last on page 1; page 2's third line is row 24, its first row.
        QCOMPARE(all[22], QStringLiteral("Member023 1023"));
        QCOMPARE(sk::test::squeezedLines(pages[1]).value(2), QStringLiteral("Member024 1024"));
        QCOMPARE(all.last(), QStringLiteral("Member060 1060"));
    }

    // The platform layer names no program: the message boxes' title, the data layer's
    // error source and the PDF's creator follow the application's name.
    void theProgramsNameIsTheApplications_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("Stallkeeper") << QStringLiteral("Stallkeeper");
        QTest::newRow("another") << QStringLiteral("Lot Office");
        QTest::newRow("not ASCII") << QStringLiteral("Parkw\u00e4chter");
    }

    void theProgramsNameIsTheApplications()
    {
        QFETCH(QString, name);
        sk::test::TestEnv env;
        // The name is set before each product is made and restored before the checks, since a
        // failing QCOMPARE returns at once and would leave later tests with this name.
        QCoreApplication::setApplicationName(name);
        sk::MessageBox::show(QStringLiteral("text"));
        const QString title = sk::MessageBox::shownMessages().value(0).title;
        const QString source = sk::DbError(1, QStringLiteral("d")).source;
        const QString path = env.programFolder() + "/named.pdf";
        const bool exported =
            Document(listDefinition(), members(1), QPageSize(QPageSize::Letter)).exportPdf(path);
        QCoreApplication::setApplicationName(QStringLiteral("Stallkeeper"));

        QCOMPARE(title, name);
        QCOMPARE(source, name + " data layer");
        QVERIFY(exported);
        // The PDF's Creator field is read with the pdfinfo tool in UTF-8, so the non-ASCII name
        // compares as text.
        QProcess info;
        info.start(QStringLiteral("pdfinfo"),
                   {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path});
        QVERIFY(info.waitForFinished(60000));
        const QString text = QString::fromUtf8(info.readAllStandardOutput());
        // The name is escaped and anchored to a whole line, so regular-expression characters in it
        // match as themselves and a longer Creator value fails.
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("^Creator: +") +
                                                      QRegularExpression::escape(name) + "$",
                                                  QRegularExpression::MultilineOption)),
                 qPrintable(text));
    }

    void fieldsKeepToTheirBoxesAndLabelsShowWhole()
    {
        Definition d;
        d.leftMargin = d.topMargin = 0;
        // The label and the field each get a one-inch box that twenty W's at 20 points overflow.
        d.detail = {600, {textField("txtName", "Name", 0, 0, 1440, 600)}};
        d.pageHeader = {600, {label("lblWide", "WWWWWWWWWWWWWWWWWWWW", 0, 0, 1440, 600)}};
        d.detail.items[0].font.pointSize = d.pageHeader.items[0].font.pointSize = 20;
        d.detail.items[0].hasFont = d.pageHeader.items[0].hasFont = true;
        Document doc(d,
                     std::make_unique<TableRowSource>(QStringList{"Name"},
                                                      QList<QStringList>{{"WWWWWWWWWWWWWWWWWWWW"}}),
                     QPageSize(QSizeF(5, 2), QPageSize::Inch));
        // 1 inch = 96 pixels here.
        QImage image(480, 192, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            // A scale of 96/1440 maps twips to pixels, so a 1440-twip box is 96 pixels wide and a
            // 600-twip band 40 pixels high.
            doc.renderPage(&painter, 0, 96.0 / 1440);
        }
        // Tells whether any dark pixel lies at column x or to its right, in rows top to bottom -
        // 1.
        auto inkRightOf = [&](int x, int top, int bottom) {
            for (int y = top; y < bottom; ++y)
                for (int col = x; col < image.width(); ++col)
                    if (qGray(image.pixel(col, y)) < 128)
                        return true;
            return false;
        };
        QVERIFY(inkRightOf(0, 0, 40));    // the label is drawn
        // Column 100 is past the label's box, which ends at pixel 96.
        QVERIFY(inkRightOf(100, 0, 40));  // and runs past its one-inch box
        QVERIFY(inkRightOf(0, 40, 80));   // the field is drawn
        // Column 97 is just past the field's box, so a field is cut at its box while a label is
        // not.
        QVERIFY(!inkRightOf(97, 40, 80)); // but stops at its box
    }

    void previewPagesZoomsAndClosesOnce()
    {
        sk::test::TestEnv env;
        // The window takes ownership of the document; it is made with new because it deletes
        // itself on close.
        auto* preview = new PreviewWindow(std::make_unique<Document>(listDefinition(), members(60),
                                                                     QPageSize(QPageSize::Letter)));
        // QPointer turns null once the window is deleted, which the end of the test waits for.
        QPointer<PreviewWindow> alive(preview);
        QCOMPARE(preview->windowTitle(), QStringLiteral("List Report"));
        QVERIFY(preview->testAttribute(Qt::WA_DeleteOnClose));
        preview->show();

        auto* pageBox = preview->findChild<QSpinBox*>("spnPage");
        auto* first = preview->findChild<QAction*>("actFirstPage");
        auto* next = preview->findChild<QAction*>("actNextPage");
        auto* last = preview->findChild<QAction*>("actLastPage");
        QVERIFY(pageBox && first && next && last);
        QCOMPARE(preview->findChild<QLabel*>("lblPageCount")->text().trimmed(),
                 QStringLiteral("of 3"));
        QCOMPARE(preview->currentPage(), 1);
        // First is disabled while page 1 is shown.
        QVERIFY(!first->isEnabled());
        next->trigger();
        QCOMPARE(preview->currentPage(), 2);
        QCOMPARE(pageBox->value(), 2);
        QVERIFY(first->isEnabled() && next->isEnabled());
        last->trigger();
        QCOMPARE(preview->currentPage(), 3);
        QVERIFY(!next->isEnabled() && !last->isEnabled());
        // Next is disabled on the last page, so triggering it changes nothing.
        next->trigger(); // stays on the last page
        QCOMPARE(preview->currentPage(), 3);
        // Setting the spin box moves to that page, and the status label follows.
        pageBox->setValue(1);
        QCOMPARE(preview->currentPage(), 1);
        QCOMPARE(preview->findChild<QLabel*>("lblStatus")->text(), QStringLiteral("Page 1 of 3"));

        QWidget* view = preview->findChild<QWidget*>("pageView");
        preview->setZoom(1.0);
        const int width100 = view->width();
        preview->setZoom(2.0);
        // The view's width less 32 pixels scales with the zoom, the 32 staying fixed, within 2
        // pixels for rounding.
        QVERIFY(qAbs(view->width() - 32 - 2 * (width100 - 32)) <= 2);
        QCOMPARE(preview->findChild<QComboBox*>("cboZoom")->currentText(), QStringLiteral("200%"));
        // Whole-page mode fits the page view inside the scroll area's viewport in both directions.
        preview->setZoomMode(PreviewWindow::ZoomMode::WholePage);
        auto* scroll = preview->findChild<QScrollArea*>("scrPage");
        QVERIFY(view->height() <= scroll->maximumViewportSize().height());
        QVERIFY(view->width() <= scroll->maximumViewportSize().width());

        // close emits closing once; QTRY_VERIFY then spins the event loop until the deferred
        // deletion has run.
        QSignalSpy closing(preview, &PreviewWindow::closing);
        QVERIFY(preview->close());
        QCOMPARE(closing.size(), 1);
        QTRY_VERIFY(alive.isNull()); // deleted once closed
    }

    void previewSavesPdfAndReportsAFailure()
    {
        sk::test::TestEnv env;
        PreviewWindow preview(
            std::make_unique<Document>(listDefinition(), members(60), QPageSize(QPageSize::A4)));
        // The window lives on the stack here, so deleting it on close is turned off.
        preview.setAttribute(Qt::WA_DeleteOnClose, false);

        // Ctrl+S, since the toolbar's buttons cannot be reached from the keyboard.
        QVERIFY(sk::test::showActive(&preview));
        // The queued answer has no suffix; the dialog's default suffix pdf makes the file
        // saved.pdf.
        sk::FileDialog::queueAnswer(env.programFolder() + "/saved");
        QTest::keyClick(&preview, Qt::Key_S, Qt::ControlModifier);
        const auto dialogs = sk::FileDialog::shownDialogs();
        QCOMPARE(dialogs.size(), 1);
        QCOMPARE(dialogs[0].fileName, QStringLiteral("List Report.pdf"));
        QCOMPARE(dialogs[0].defaultSuffix, QStringLiteral("pdf"));
        const QStringList pages = sk::test::pdfPages(env.programFolder() + "/saved.pdf");
        QCOMPARE(pages.size(), preview.document().pageCount());
        // The last page's footer names the page count twice, as in "Page 3 of 3".
        QVERIFY(pages.last().contains(QStringLiteral("Page %1 of %1").arg(pages.size())));
        QVERIFY(sk::MessageBox::shownMessages().isEmpty());

        // A folder that does not exist makes the export fail, which shows one critical message
        // naming the file.
        sk::FileDialog::queueAnswer(env.programFolder() + "/no/such/folder/x.pdf");
        preview.saveAsPdf();
        QCOMPARE(sk::MessageBox::shownMessages().size(), 1);
        QCOMPARE(sk::MessageBox::shownMessages()[0].icon, sk::MessageBox::Icon::Critical);
        QVERIFY(sk::MessageBox::shownMessages()[0].text.contains("x.pdf"));

        sk::FileDialog::queueAnswer(std::nullopt); // cancelled: nothing happens
        preview.saveAsPdf();
        QCOMPARE(sk::MessageBox::shownMessages().size(), 1);
    }

    void previewPrintsTheChosenPagesOnTheChosenPrinter()
    {
        sk::test::TestEnv env;
        PreviewWindow preview(std::make_unique<Document>(listDefinition(), members(60),
                                                         QPageSize(QPageSize::Letter)));
        preview.setAttribute(Qt::WA_DeleteOnClose, false);
        const QString out = env.programFolder() + "/printed.pdf";

        // Rejecting the print dialog prints nothing, so no file appears.
        env.onModal([](QDialog*) { return int(QDialog::Rejected); });
        preview.print();
        QVERIFY(!QFile::exists(out));

        // The dialog's printer is sent to a PDF file with pages 2 to 3 chosen, so what was printed
        // can be read back.
        env.onModal([&](QDialog* dialog) {
            auto* printDialog = qobject_cast<QPrintDialog*>(dialog);
            if (!printDialog)
                return int(QDialog::Rejected);
            QPrinter* printer = printDialog->printer();
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(out);
            printer->setPageSize(QPageSize(QPageSize::Letter));
            printer->setPrintRange(QPrinter::PageRange);
            printer->setFromTo(2, 3);
            return int(QDialog::Accepted);
        });
        preview.print();
        // Each of the two print calls showed a modal dialog.
        QCOMPARE(env.modalTitles().size(), 2);
        const QStringList pages = sk::test::pdfPages(out);
        QCOMPARE(pages.size(), 2);
        QVERIFY(pages[0].contains("Page 2 of 3"));
        QVERIFY(pages[1].contains("Page 3 of 3"));
        // Page 2 of the Letter layout carries no title.
        QVERIFY(!pages[0].contains("Members List"));

        // Other paper is laid out for itself: longer Legal sheets need two pages, numbered so.
        env.onModal([&](QDialog* dialog) {
            // Unlike the handler before it, this one takes the dialog as a print dialog without
            // checking.
            QPrinter* printer = static_cast<QPrintDialog*>(dialog)->printer();
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(out);
            printer->setPageSize(QPageSize(QPageSize::Legal));
            printer->setPrintRange(QPrinter::AllPages);
            return int(QDialog::Accepted);
        });
        preview.print();
        const QStringList legal = sk::test::pdfPages(out);
        // On the longer Legal sheet the 60 rows fit on two pages, and the last row lands on page
        // 2.
        QCOMPARE(legal.size(), 2);
        QVERIFY(legal[0].contains("Page 1 of 2"));
        QVERIFY(legal[1].contains("Page 2 of 2"));
        QVERIFY(legal[1].contains("Member060"));
    }
};

// QTEST_MAIN supplies main and creates the application object that the windows need.
QTEST_MAIN(TestReport)
#include "tst_report.moc"
