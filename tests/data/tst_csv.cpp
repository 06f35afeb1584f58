// The CSV reader and writer, and the formula protection, without a database.
#include "data/Csv.h"

#include <QtTest>

using namespace sk;

namespace {

// add takes a QString, while addProtected takes UTF-8 bytes and protects formula starters. Either
// way, endRecord closes the record and take returns the bytes, which start with the byte-order
// mark.
QByteArray written(const QStringList& values, bool protect)
{
    csv::Writer writer;
    for (const QString& value : values) {
        if (protect)
            writer.addProtected(value.toUtf8());
        else
            writer.add(value);
    }
    writer.endRecord();
    return writer.take();
}

// One line per record, written as its starting line, a colon and its values joined by |, followed
// by the problem text if there is one. The reads rows compare this whole text.
QString describe(const csv::Table& table)
{
    QStringList lines;
    for (const csv::Record& record : table.records)
        lines.append(QString::number(record.line) + u':' + record.values.join(u'|'));
    if (table.problem)
        lines.append(table.problem->text());
    return lines.join(u'\n');
}

} // namespace

class TestCsv : public QObject {
    Q_OBJECT

private slots:
    // Values are quoted only when they hold a comma, a quote, a CR or an LF. Blanks and tabs are
    // left as they are, and every record ends with CRLF.
    void writesFields_data()
    {
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QByteArray>("record"); // after the byte-order mark
        QTest::newRow("plain") << QStringList{"a", "b c", ""} << QByteArray("a,b c,\r\n");
        QTest::newRow("comma") << QStringList{"a,b"} << QByteArray("\"a,b\"\r\n");
        QTest::newRow("quote doubled")
            << QStringList{"say \"hi\""} << QByteArray("\"say \"\"hi\"\"\"\r\n");
        QTest::newRow("LF") << QStringList{"a\nb"} << QByteArray("\"a\nb\"\r\n");
        QTest::newRow("CR") << QStringList{"a\rb"} << QByteArray("\"a\rb\"\r\n");
        QTest::newRow("leading blank and tab kept")
            << QStringList{" a", "b\t"} << QByteArray(" a,b\t\r\n");
        QTest::newRow("accents stay UTF-8")
            << QStringList{"Éloïse"} << QString("Éloïse\r\n").toUtf8();
        // A single empty value writes only CRLF, which the reader reads back as a blank line: one
        // record holding one empty value.
        QTest::newRow("one empty value") << QStringList{""} << QByteArray("\r\n");
    }
    void writesFields()
    {
        QFETCH(QStringList, values);
        QFETCH(QByteArray, record);
        const QByteArray file = written(values, false);
        // The file begins with the UTF-8 byte-order mark.
        QVERIFY(file.startsWith("\xEF\xBB\xBF"));
        QCOMPARE(file.mid(3), record);
    }

    // Each row: the stored value, what export writes, and import must give the value back.
    void protection_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("exported");
        QTest::newRow("equals") << "=SUM(A1)"
                                << "'=SUM(A1)";
        QTest::newRow("plus") << "+1"
                              << "'+1";
        QTest::newRow("minus") << "-2"
                               << "'-2";
        QTest::newRow("at") << "@home"
                            << "'@home";
        QTest::newRow("tab") << "\tx"
                             << "'\tx";
        QTest::newRow("CR") << "\rx"
                            << "'\rx";
        QTest::newRow("starter alone") << "="
                                       << "'=";
        // The apostrophes before a starter are part of the stored value, so one more is added.
        // unprotect removes exactly that one, which gives back "'=x".
        QTest::newRow("stored apostrophe before a starter") << "'=x"
                                                            << "''=x";
        QTest::newRow("two stored apostrophes") << "''-x"
                                                << "'''-x";
        // No starter follows the apostrophe, so nothing is added, and unprotect must leave it
        // alone.
        QTest::newRow("apostrophe before a letter") << "'abc"
                                                    << "'abc";
        QTest::newRow("apostrophes only") << "''"
                                          << "''";
        QTest::newRow("starter later") << "a=b"
                                       << "a=b";
        QTest::newRow("LF is no starter") << "\nx"
                                          << "\nx";
        QTest::newRow("blank first") << " =x"
                                     << " =x";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("full-width equals is no starter") << "＝x"
                                                         << "＝x";
    }
    void protection()
    {
        QFETCH(QString, value);
        QFETCH(QString, exported);
        // Checks both directions: protect gives the exported form, and unprotect turns it back
        // into the stored value.
        QCOMPARE(csv::protect(value), exported);
        QCOMPARE(csv::unprotect(exported), value);
        // The byte path of the export does the same.
        const csv::Table back = csv::read(written({value}, true));
        QVERIFY(!back.problem);
        QCOMPARE(back.records.size(), 1);
        QCOMPARE(back.records[0].values, QStringList{exported});
    }

    // Only an apostrophe followed by a starter is removed. A value without a leading apostrophe,
    // or one that is only an apostrophe, stays as it is.
    void unprotectsOnlyWhatExportProtects_data()
    {
        QTest::addColumn<QString>("inFile");
        QTest::addColumn<QString>("imported");
        QTest::newRow("typed in a spreadsheet as text") << "'=x"
                                                        << "=x";
        QTest::newRow("apostrophe before a letter stays") << "'abc"
                                                          << "'abc";
        QTest::newRow("formula from a hand-made file stays") << "=x"
                                                             << "=x";
        QTest::newRow("lone apostrophe") << "'"
                                         << "'";
    }
    void unprotectsOnlyWhatExportProtects()
    {
        QFETCH(QString, inFile);
        QFETCH(QString, imported);
        QCOMPARE(csv::unprotect(inFile), imported);
    }

    void reads_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("records"); // line:values joined by |, then the problem
        QTest::newRow("byte-order mark, CRLF") << QByteArray("\xEF\xBB\xBF"
                                                             "a,b\r\nc,d\r\n")
                                               << "1:a|b\n2:c|d";
        QTest::newRow("no mark, LF, no final break") << QByteArray("a,b\nc,d") << "1:a|b\n2:c|d";
        // A lone CR ends a record, and a final CR does not add an empty one.
        QTest::newRow("lone CR ends a record") << QByteArray("a\rb\r") << "1:a\n2:b";
        QTest::newRow("quoted breaks count as lines")
            << QByteArray("h\r\n\"x\r\ny\nz\",w\r\nnext\r\n") << "1:h\n2:x\r\ny\nz|w\n5:next";
        // Inside quotes, "" reads as one quote, so four quote characters in a row read as a single
        // quote.
        QTest::newRow("doubled quotes") << QByteArray("\"a\"\"b\",\"\"\"\"") << "1:a\"b|\"";
        QTest::newRow("empty values") << QByteArray(",,\r\n") << "1:||";
        QTest::newRow("blank line is a record of one empty value")
            << QByteArray("a\r\n\r\nb\r\n") << "1:a\n2:\n3:b";
        // An empty file, or one holding only the mark, gives no records and no problem.
        QTest::newRow("empty file") << QByteArray() << "";
        QTest::newRow("only the mark") << QByteArray("\xEF\xBB\xBF") << "";
        // The byte-order mark is skipped only at the start. Anywhere else it stays in the value as
        // U+FEFF.
        QTest::newRow("mark only at the start") << QByteArray("a,\xEF\xBB\xBF"
                                                              "b")
                                                << QString("1:a|\uFEFFb");
        QTest::newRow("NUL kept") << QByteArray("a\0b", 3) << QString("1:a") + QChar(0) + "b";

        // Records read before the fault are kept, and the problem names the line on which the
        // faulty record begins.
        QTest::newRow("quote left open") << QByteArray("a\r\n\"b,\r\nc")
                                         << "1:a\nline 2: a quoted "
                                            "value is not closed";
        QTest::newRow("text after closing quote")
            << QByteArray("a\r\n\"b\"c,d")
            << "1:a\nline 2: text after the closing quote of a "
               "value";
        QTest::newRow("quote inside a plain value")
            << QByteArray("a\r\nb\"c\r\n")
            << "1:a\nline 2: a quote inside a value that does not "
               "begin with one";
        QTest::newRow("not UTF-8, on its record's line")
            << QByteArray("a\r\n\"x\ny\",caf\xE9\r\n")
            << "1:a\nline 2: the text is not UTF-8 (save the file as CSV UTF-8)";
        // ED A0 80 encodes a UTF-16 surrogate, which UTF-8 does not allow.
        QTest::newRow("encoded surrogate is not UTF-8")
            << QByteArray("\xED\xA0\x80")
            << "line 1: the text is not UTF-8 (save the file as CSV UTF-8)";
    }
    void reads()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, records);
        QCOMPARE(describe(csv::read(file)), records);
    }

    // Whatever the writer makes, the reader gives back, value for value.
    void writerAndReaderAgree()
    {
        // The first row has formula starters, quotes, all three kinds of line break, and non-Latin
        // text. The second row has eleven empty values.
        const QList<QStringList> rows{
            {"plain", "", "a,b", "\"", "x\r\ny", "\n", "\r", "שלום", "😀", "'=x", "=1"},
            {"", "", "", "", "", "", "", "", "", "", ""},
            {"end\r", "\"\"", ",", " ", "tab\t", "é", "ÉÇ", "a\nb\nc", "'", "-", "@"},
        };
        csv::Writer writer;
        for (const QStringList& row : rows) {
            for (const QString& value : row)
                writer.addProtected(value.toUtf8());
            writer.endRecord();
        }
        // Reads the writer's bytes through data() instead of take.
        const csv::Table table = csv::read(writer.data());
        QVERIFY(!table.problem);
        QCOMPARE(table.records.size(), rows.size());
        for (qsizetype r = 0; r < rows.size(); ++r) {
            QStringList back;
            for (const QString& value : table.records[r].values)
                back.append(csv::unprotect(value));
            QCOMPARE(back, rows[r]);
        }
        // The first row holds three line breaks (a CRLF, an LF and a lone CR) before its own.
        QCOMPARE(table.records[1].line, 5);
        QCOMPARE(table.records[2].line, 6);
    }
};

// Builds main with a QCoreApplication, since the tests need no GUI.
QTEST_GUILESS_MAIN(TestCsv)
#include "tst_csv.moc"
