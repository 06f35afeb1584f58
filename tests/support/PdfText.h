#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace sk::test {

// The text of a PDF file as pdftotext lays it out, one entry per page; empty when the
// file cannot be read.
inline QStringList pdfPages(const QString& path)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    QStringList pages = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast(); // pdftotext ends every page with a form feed
    return pages;
}

// The lines of a page with their runs of blanks squeezed to one, for comparisons that do
// not depend on the exact column positions.
inline QStringList squeezedLines(const QString& page)
{
    QStringList lines;
    for (const QString& line : page.split(QLatin1Char('\n'))) {
        const QString s = line.simplified();
        if (!s.isEmpty())
            lines.append(s);
    }
    return lines;
}

} // namespace sk::test
