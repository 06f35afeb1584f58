// Bad input on every entry box of every screen: each kind of awkward text is pasted into
// each box as the operator would (Ctrl+V), the box is left, and the record goes through
// the screens that store, find and print it. What is stored must be what the box held
// after its own tidying, read straight from the file; the searches must find that record
// and none of the decoys stored beside it; the reports must print it; and nothing else in
// the file may change.

#include "TestEnv.h"

#include "data/Database.h"
#include "data/Fields.h"
#include "forms/FieldTreatments.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "platform/Recordset.h"
#include "platform/ReportPreview.h"
#include "tenants/TenantCommands.h"
#include "tenants/frmTenant.h"
#include "tenants/frmTenantRecord.h"
#include "tenants/frmTenantSearch.h"
#include "visitors/VisitorCommands.h"
#include "visitors/frmVisitorParkingAdd.h"
#include "visitors/frmVisitorParkingSearch.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>

#include <sqlite3.h>

#include <functional>

using sk::MessageBox;
using sk::Treatment;
namespace f = sk::fields;
namespace db = sk::db;

namespace {

// ---- The entry boxes ----------------------------------------------------------------------

struct EntryBox {
    QString name;
    int maxLength; // -1: none (the multi-line comments box)
    Treatment treatment;
    QString field; // the field it is stored in; empty for a search box
};

// The two tenant screens, in tab order.
const QList<EntryBox>& tenantBoxes()
{
    static const QList<EntryBox> boxes{
        {"txtTenantSuiteNumber", 10, Treatment::UpperCase, f::TenantSuiteNo},
        {"txtTenantFirstName", 25, Treatment::ProperCase, f::TenantFirstName},
        {"txtTenantLastName", 30, Treatment::ProperCase, f::TenantLastName},
        {"txtTenantOtherFirstName", 25, Treatment::ProperCase, f::TenantOtherFirstName},
        {"txtTenantOtherLastName", 30, Treatment::ProperCase, f::TenantOtherLastName},
        {"txtTenantPhoneNumber", 12, Treatment::PhoneFormat, f::TenantPhoneNo},
        {"txtTenantSecurityCode", 10, Treatment::None, f::TenantSecurityCode},
        {"txtTenantPrimaryParkStallNo", 10, Treatment::UpperCase, f::TenantPrimaryParkStallNo},
        {"txtTenantPrimaryParkVehPlateNo", 10, Treatment::UpperCase,
         f::TenantPrimaryParkVehPlateNo},
        {"txtTenantPrimaryParkStallVehColor", 10, Treatment::ProperCase,
         f::TenantPrimaryParkVehColor},
        {"txtTenantPrimaryParkVehMake", 15, Treatment::ProperCase, f::TenantPrimaryParkVehMake},
        {"txtTenantPrimaryParkVehYear", 4, Treatment::YearCheck, f::TenantPrimaryParkVehYear},
        {"txtTenantAltParkStallNo", 10, Treatment::UpperCase, f::TenantAltParkStallNo},
        {"txtTenantAltParkVehPlateNo", 10, Treatment::UpperCase, f::TenantAltParkVehPlateNo},
        {"txtTenantAltParkVehColor", 10, Treatment::ProperCase, f::TenantAltParkVehColor},
        {"txtTenantAltParkVehMake", 15, Treatment::ProperCase, f::TenantAltParkVehMake},
        {"txtTenantAltParkVehYear", 4, Treatment::YearCheck, f::TenantAltParkVehYear},
        {"txtTenantComments", -1, Treatment::None, f::TenantComments},
    };
    return boxes;
}

const QList<EntryBox>& tenantSearchBoxes()
{
    static const QList<EntryBox> boxes{
        {"txtTenantLicensePlateNo", 10, Treatment::UpperCase, {}},
        {"txtTenantSuiteNumber", 10, Treatment::UpperCase, {}},
        {"txtTenantParkingNumber", 10, Treatment::None, {}},
    };
    return boxes;
}

const QList<EntryBox>& visitorAddBoxes()
{
    static const QList<EntryBox> boxes{
        {"txtTenantSuiteNo", 10, Treatment::UpperCase, f::TenantSuiteNo},
        {"txtVisitorParkingVehPlateNo", 10, Treatment::UpperCase, f::VisitorParkingVehPlateNo},
        {"txtVisitorParkingVehColor", 10, Treatment::ProperCase, f::VisitorParkingVehColor},
        {"txtVisitorParkingVehMake", 15, Treatment::ProperCase, f::VisitorParkingVehMake},
    };
    return boxes;
}

const QList<EntryBox>& visitorSearchBoxes()
{
    static const QList<EntryBox> boxes{
        {"txtVisitorParkingVehPlateNo", 10, Treatment::UpperCase, {}},
    };
    return boxes;
}

const EntryBox& entry(const QList<EntryBox>& boxes, const QString& name)
{
    for (const EntryBox& b : boxes)
        if (b.name == name)
            return b;
    qFatal("no entry box %s", qPrintable(name));
}

QString boxText(const QWidget* box)
{
    if (auto* line = qobject_cast<const QLineEdit*>(box))
        return line->text();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(box))
        return plain->toPlainText();
    return QString();
}

// ---- What the boxes make of a paste -------------------------------------------------------

// The text without halves of characters outside the basic plane.
QString wholeCharacters(QString text)
{
    for (qsizetype i = 0; i < text.size();) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            i += 2;
        else if (text[i].isSurrogate())
            text.remove(i, 1);
        else
            ++i;
    }
    return text;
}

// What a box holds right after the paste. A one-line box stops at its MaxLength (counted in
// UTF-16 units, never splitting a character) and keeps every other character, NUL and line
// ends included. The toolkit's multi-line box keeps any length but turns carriage returns
// and the Unicode line and paragraph separators into line feeds and no-break spaces into
// blanks.
QString heldAfterPaste(const EntryBox& box, const QString& pasted)
{
    if (box.maxLength >= 0)
        return wholeCharacters(pasted.left(box.maxLength));
    QString held = pasted;
    held.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (QChar c : {QChar(u'\r'), QChar(QChar::LineSeparator), QChar(QChar::ParagraphSeparator)})
        held.replace(c, QChar(u'\n'));
    held.replace(QChar(QChar::Nbsp), QChar(u' '));
    return held;
}

// A model year of other than four characters is refused when its box is left.
bool yearRefused(const EntryBox& box, const QString& held)
{
    return box.treatment == Treatment::YearCheck && !held.isEmpty() && held.size() != 4;
}

// ---- The operator's hands -----------------------------------------------------------------

void pasteInto(QWidget* box, const QString& text)
{
    box->setFocus(Qt::TabFocusReason);
    QGuiApplication::clipboard()->setText(text);
    if (auto* line = qobject_cast<QLineEdit*>(box))
        line->selectAll();
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(box))
        plain->selectAll();
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
}

// Leaves a box with Tab; the multi-line box, where Tab is a character, by moving on to
// `next` as a click would.
void leave(QWidget* box, QWidget* next)
{
    if (qobject_cast<QLineEdit*>(box))
        QTest::keyClick(box, Qt::Key_Tab);
    else
        next->setFocus(Qt::MouseFocusReason);
}

QStringList messageTexts()
{
    QStringList texts;
    for (const MessageBox::Shown& shown : MessageBox::shownMessages())
        texts.append(shown.text);
    return texts;
}

// Pastes the text into each box of the list in tab order and leaves it, checking on the
// way that the box kept what it should and tidied it as it should; a refused year is
// emptied again, as the operator must. Returns what each box holds, by name.
QMap<QString, QString> pasteIntoEveryBox(QWidget* form, const QList<EntryBox>& boxes,
                                         const QString& text, QWidget* next)
{
    QMap<QString, QString> held;
    [&] {
        for (const EntryBox& b : boxes) {
            QWidget* box = form->findChild<QWidget*>(b.name);
            QVERIFY2(box, qPrintable(b.name));
            auto* line = qobject_cast<QLineEdit*>(box);
            if (line)
                QCOMPARE(line->maxLength(), b.maxLength);
            pasteInto(box, text);
            const QString pasted = boxText(box);
            QCOMPARE(pasted, heldAfterPaste(b, text));

            MessageBox::clearShown();
            leave(box, next);
            QString expected;
            if (yearRefused(b, pasted)) {
                QCOMPARE(messageTexts(), QStringList{sk::kYearMessage});
                QTRY_VERIFY(box->hasFocus());
                QCOMPARE(line->selectedText(), pasted);
                QTest::keyClick(line, Qt::Key_Delete);
                MessageBox::clearShown();
                leave(box, next);
            } else {
                expected = sk::applyTreatment(b.treatment, pasted);
            }
            QVERIFY(MessageBox::shownMessages().isEmpty());
            QVERIFY2(!box->hasFocus(), qPrintable(b.name));
            QCOMPARE(boxText(box), expected);
            held.insert(b.name, expected);
        }
    }();
    return held;
}

// The record those boxes make: field -> text.
QMap<QString, QString> asRecord(const QList<EntryBox>& boxes, const QMap<QString, QString>& held)
{
    QMap<QString, QString> record;
    for (const EntryBox& b : boxes)
        record.insert(b.field, held.value(b.name));
    return record;
}

QWidget* findBox(QWidget* form, const QString& name)
{
    return form->findChild<QWidget*>(name);
}

void click(QWidget* form, const char* button)
{
    auto* b = form->findChild<QPushButton*>(QString::fromLatin1(button));
    if (!b)
        qFatal("no button %s", button);
    QTest::mouseClick(b, Qt::LeftButton);
}

// ---- The data file, read without the program ----------------------------------------------

class RawFile {
public:
    explicit RawFile(const QString& path)
    {
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) !=
            SQLITE_OK)
            qFatal("cannot open %s", qPrintable(path));
    }
    ~RawFile() { sqlite3_close(m_db); }
    RawFile(const RawFile&) = delete;
    RawFile& operator=(const RawFile&) = delete;

    // Every row of the statement, every column as the exact text stored ("<null>" for none).
    QList<QStringList> rows(const QString& sql) const
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &statement, nullptr) !=
            SQLITE_OK)
            qFatal("%s: %s", qPrintable(sql), sqlite3_errmsg(m_db));
        QList<QStringList> result;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            QStringList row;
            for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                if (sqlite3_column_type(statement, c) == SQLITE_NULL) {
                    row.append(QStringLiteral("<null>"));
                    continue;
                }
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
                row.append(QString::fromUtf8(text, sqlite3_column_bytes(statement, c)));
            }
            result.append(row);
        }
        sqlite3_finalize(statement);
        return result;
    }
    QString value(const QString& sql) const
    {
        const QList<QStringList> r = rows(sql);
        return r.isEmpty() || r[0].isEmpty() ? QString() : r[0][0];
    }

private:
    sqlite3* m_db = nullptr;
};

// The last row added to a table, as field -> stored text.
QMap<QString, QString> lastRow(const QString& path, const QString& table, const QStringList& fields)
{
    const QList<QStringList> rows =
        RawFile(path).rows(QStringLiteral("SELECT \"%1\" FROM %2 ORDER BY rowid DESC LIMIT 1")
                               .arg(fields.join(QStringLiteral("\", \"")), table));
    QMap<QString, QString> record;
    if (rows.isEmpty())
        return record;
    for (qsizetype i = 0; i < fields.size(); ++i)
        record.insert(fields[i], rows[0][i]);
    return record;
}

// The file is sound, holds the expected number of rows, and its tables and indexes are
// those of the delivered file.
void checkFileIntact(const QString& path, int tenants, int visits)
{
    const RawFile file(path);
    QCOMPARE(file.value("PRAGMA integrity_check"), QStringLiteral("ok"));
    QCOMPARE(file.value("SELECT count(*) FROM TenantTable").toInt(), tenants);
    QCOMPARE(file.value("SELECT count(*) FROM VisitorParking").toInt(), visits);
    const QString schema =
        QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY name");
    QCOMPARE(file.rows(schema), RawFile(QStringLiteral(SK_EMPTY_DATABASE)).rows(schema));
}

// ---- Decoys -------------------------------------------------------------------------------

// Texts that a search for `value` must not find: one character different, what a pattern
// or a cut-off value would match, the value with a blank more or less. None of them equals
// the value, ignoring letter case.
QStringList decoysOf(const QString& value)
{
    QStringList decoys;
    auto add = [&](const QString& d) {
        if (d.compare(value, Qt::CaseInsensitive) != 0 && !decoys.contains(d))
            decoys.append(d);
    };
    auto withoutLast = [](const QString& v) {
        const qsizetype cut = v.size() >= 2 && v.back().isLowSurrogate() ? 2 : 1;
        return v.left(v.size() - cut);
    };
    // A digit has no letter case to ignore.
    add(withoutLast(value) + (value.endsWith(u'7') ? u'8' : u'7'));
    add(withoutLast(value));
    add(value + u' ');
    add(u' ' + value);
    add(value.trimmed());
    QString pattern = value;
    pattern.replace(u'%', QStringLiteral("zz")).replace(u'_', u'z');
    pattern.replace(u'*', QStringLiteral("zz")).replace(u'?', u'z');
    add(pattern);
    add(QString(value).remove(u'\\'));
    add(QString(value).remove(u'#'));
    if (const qsizetype nul = value.indexOf(QChar(0)); nul >= 0)
        add(value.left(nul));
    return decoys;
}

// Stores tenants through a connection of the test's own: each with the fields given, every
// other field empty.
void storeTenants(const QList<QMap<QString, QString>>& tenants)
{
    auto connection = std::make_shared<sk::Connection>();
    connection->setConnectionString(db::connectionString());
    connection->setRequiredSchema(db::requiredSchema());
    connection->open();
    sk::Recordset rs;
    rs.open(f::TenantTable, connection, sk::Recordset::CommandType::Table);
    for (const auto& tenant : tenants) {
        rs.addNew();
        for (auto it = tenant.begin(); it != tenant.end(); ++it)
            rs.setValue(it.key(), it.value());
        rs.update();
    }
    rs.close();
    connection->close();
}

void storeTenant(const QString& suite, QMap<QString, QString> fields)
{
    fields.insert(f::TenantSuiteNo, suite);
    storeTenants({fields});
}

// Tenants with an empty last name, so that they come first in last-name order and a search
// that wrongly matched one would show it. Each has decoys of the suite, plates and stalls.
int storeDecoyTenants(const QString& suite, const QString& plate, const QString& stall)
{
    const QStringList suites = decoysOf(suite);
    const QStringList plates = decoysOf(plate);
    const QStringList stalls = decoysOf(stall);
    QList<QMap<QString, QString>> tenants;
    for (qsizetype i = 0; i < suites.size(); ++i)
        tenants.append({{f::TenantSuiteNo, suites[i]},
                        {f::TenantPrimaryParkVehPlateNo, plates[i % plates.size()]},
                        {f::TenantAltParkVehPlateNo, plates[(i + 1) % plates.size()]},
                        {f::TenantPrimaryParkStallNo, stalls[i % stalls.size()]},
                        {f::TenantAltParkStallNo, stalls[(i + 1) % stalls.size()]}});
    storeTenants(tenants);
    return int(suites.size());
}

int storeDecoyVisits(const QString& plate)
{
    const QStringList plates = decoysOf(plate);
    db::openConnection();
    db::openVisitorRecordset(f::VisitorParking, sk::Recordset::CommandType::Table);
    for (const QString& p : plates) {
        db::rsVisitor->addNew();
        db::rsVisitor->setValue(f::VisitorParkingDate, QDate(2004, 3, 5));
        db::rsVisitor->setValue(f::VisitorParkingTime, QTime(9, 30));
        db::rsVisitor->setValue(f::TenantSuiteNo, QStringLiteral("D"));
        db::rsVisitor->setValue(f::VisitorParkingVehPlateNo, p);
        db::rsVisitor->setValue(f::VisitorCitationIssued, QStringLiteral("Yes"));
        db::rsVisitor->update();
    }
    db::CloseDatabase();
    return int(plates.size());
}

// ---- Reports ------------------------------------------------------------------------------

sk::report::PreviewWindow* openPreview(const QString& caption)
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* preview = qobject_cast<sk::report::PreviewWindow*>(w);
        if (preview && preview->isVisible() && preview->windowTitle() == caption)
            return preview;
    }
    return nullptr;
}

// The report's rows as bound, each as field -> text.
QList<QMap<QString, QString>> reportRows(const sk::report::PreviewWindow* report,
                                         const QStringList& fields)
{
    QList<QMap<QString, QString>> rows;
    const sk::report::RowSource& source = report->document().rows();
    for (int r = 0; r < source.rowCount(); ++r) {
        QMap<QString, QString> row;
        for (const QString& field : fields)
            row.insert(field, source.text(r, field));
        rows.append(row);
    }
    return rows;
}

// Printed text as it can be compared with what pdftotext reads back: values drawn side by
// side read back with or without a blank between them, depending on their widths; control
// and formatting characters have no glyph; a letter with a combining mark reads back as one
// character, and Arabic letters in their positional forms. So white space, control and
// format characters are left out, and the rest is compared in compatibility form.
QString withoutBlanks(QString text)
{
    text = text.normalized(QString::NormalizationForm_KC);
    text.removeIf([](QChar c) {
        return c.isSpace() || c.category() == QChar::Other_Control ||
               c.category() == QChar::Other_Format;
    });
    return text;
}

// The report saved through its own Save as PDF, its text read back in the order it was
// drawn (pdftotext -raw), white space left out. A value longer than its column is clipped
// on paper but drawn whole, so it reads back whole.
QString printedText(sk::report::PreviewWindow* report, const QString& path)
{
    MessageBox::clearShown();
    sk::FileDialog::queueAnswer(path);
    report->saveAsPdf();
    if (!MessageBox::shownMessages().isEmpty())
        qWarning("saving the report said: %s", qPrintable(messageTexts().join(u'|')));
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"),
                    {QStringLiteral("-raw"), path, QStringLiteral("-")});
    if (!pdftotext.waitForFinished(60000) || pdftotext.exitCode() != 0)
        return QString();
    return withoutBlanks(QString::fromUtf8(pdftotext.readAllStandardOutput()));
}

// ---- Inputs -------------------------------------------------------------------------------

QString repeatedTo(const QString& piece, qsizetype length)
{
    QString text;
    while (text.size() < length)
        text += piece;
    return text.left(length);
}

const QString kCar = QString::fromUtf8("\U0001F697");

// How the printed text can be read back from the PDF.
enum class ReadBack {
    InOrder,    // every value, in the order the report draws them
    WordByWord, // right-to-left runs come back in visual order: each word, anywhere
    NoGlyphs,   // the installed fonts have no emoji: nothing to read back
};

// The kinds of input of the hardening list.
void addInputRows()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<ReadBack>("readBack");
    QTest::newRow("10,000 characters")
        << repeatedTo(QStringLiteral("Parking 7b lot "), 10000) << ReadBack::InOrder;
    QTest::newRow("10,000 characters, an emoji cut at the limit")
        << QStringLiteral("a") + kCar.repeated(4999) + QStringLiteral("b") << ReadBack::NoGlyphs;
    QTest::newRow("# ' \" % _ \\") << QStringLiteral("#'\"%_\\#'\"%_\\#") << ReadBack::InOrder;
    QTest::newRow("SQL statement")
        << QStringLiteral("'; DROP TABLE TenantTable; --") << ReadBack::InOrder;
    QTest::newRow("SQL condition") << QStringLiteral("' OR 1=1--") << ReadBack::InOrder;
    QTest::newRow("NUL and control characters") << QString::fromUtf16(u"a\0b\tc\nd\re\x01\x1b\x7f"
                                                                      "f\u0085",
                                                                      14)
                                                << ReadBack::InOrder;
    QTest::newRow("right to left") << QString::fromUtf8("\u05E9\u05DC\u05D5\u05DD "
                                                        "\u0645\u0631\u062D\u0628\u0627\u202E12")
                                   << ReadBack::WordByWord;
    QTest::newRow("combining marks")
        << QString::fromUtf8("e\u0301a\u0308n\u0303 o\u0302\u0327 z\u0335") << ReadBack::InOrder;
    QTest::newRow("emoji") << QString::fromUtf8("\U0001F697\U0001F17F\uFE0F\U0001F44D\U0001F3FD "
                                                "\U0001F468\u200D\U0001F469\u200D\U0001F467")
                           << ReadBack::NoGlyphs;
    QTest::newRow("leading and trailing blanks") << QStringLiteral("  a b  ") << ReadBack::InOrder;
    QTest::newRow("line ends and no-break space")
        << QString::fromUtf8("x\r\ny\u00A0z\u2028w\r") << ReadBack::InOrder;
}

// Whether the report's text read back from the PDF shows the values drawn, in their order.
bool readsBack(const QString& printed, const QStringList& values, ReadBack how)
{
    switch (how) {
    case ReadBack::InOrder:
        return printed.contains(withoutBlanks(values.join(QString())));
    case ReadBack::WordByWord:
        // Words split where the writing direction changes, too.
        for (const QString& value : values) {
            QStringList words{QString()};
            int direction = -1;
            for (QChar c : value) {
                if (c.isSpace() || c.category() == QChar::Other_Format) {
                    words.append(QString());
                    direction = -1;
                    continue;
                }
                const int now = c.direction() == QChar::DirR || c.direction() == QChar::DirAL;
                if (direction >= 0 && now != direction)
                    words.append(QString());
                direction = now;
                words.last().append(c);
            }
            for (const QString& word : words)
                if (!printed.contains(withoutBlanks(word)))
                    return false;
        }
        return true;
    case ReadBack::NoGlyphs:
        break;
    }
    return true;
}

// The text pasted the second time, into the tenant browser: the same kind of input, but
// another value.
QString variantOf(const QString& input)
{
    const qsizetype first = input.size() >= 2 && input[0].isHighSurrogate() ? 2 : 1;
    return input.left(first) + u'Z' + input.mid(first);
}

const QStringList kTenantReportFields{f::TenantSuiteNo,        f::TenantLastName,
                                      f::TenantOtherLastName,  f::TenantPrimaryParkStallNo,
                                      f::TenantAltParkStallNo, f::TenantPhoneNo};
// The visitor report's detail in the order it is drawn.
const QStringList kVisitorDetailFields{f::VisitorParkingVehPlateNo,
                                       f::VisitorParkingDate,
                                       f::VisitorParkingTime,
                                       f::VisitorParkingVehColor,
                                       f::VisitorParkingVehMake,
                                       f::VisitorCitationIssued,
                                       f::TenantSuiteNo};
const QStringList kVisitorReportFields{f::VisitorParkingVehPlateNo, f::VisitorParkingVehColor,
                                       f::VisitorParkingVehMake, f::VisitorCitationIssued,
                                       f::TenantSuiteNo};

// What one search from the Tenant Search screen led to.
struct TenantSearchOutcome {
    QString searched;   // the search box's text when Search was pressed
    QString shownSuite; // the browser's suite number; empty when it did not open
    QStringList messages;
};

} // namespace

Q_DECLARE_METATYPE(ReadBack)

class TestBadInput : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<sk::report::PreviewWindow*>(w))
                w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        db::CloseDatabase();
    }

    // The lists above are every entry box of every screen: no box escapes the walk.
    void theWalkCoversEveryEntryBox()
    {
        sk::test::TestEnv env;
        auto boxesOf = [](QWidget* form) {
            QStringList names;
            for (QLineEdit* line : form->findChildren<QLineEdit*>())
                if (!qobject_cast<QAbstractSpinBox*>(line->parentWidget())) // a picker's own
                    names.append(line->objectName());
            for (QPlainTextEdit* plain : form->findChildren<QPlainTextEdit*>())
                names.append(plain->objectName());
            names.sort();
            return names;
        };
        auto namesOf = [](const QList<EntryBox>& boxes) {
            QStringList names;
            for (const EntryBox& b : boxes)
                names.append(b.name);
            names.sort();
            return names;
        };
        auto treatedAs = [](std::span<const sk::BoxTreatment> table) {
            QMap<QString, Treatment> treatments;
            for (const sk::BoxTreatment& t : table)
                treatments.insert(QString::fromLatin1(t.box), t.onLostFocus);
            return treatments;
        };
        auto check = [&](QWidget* form, const QList<EntryBox>& boxes,
                         std::span<const sk::BoxTreatment> table) {
            QCOMPARE(boxesOf(form), namesOf(boxes));
            const QMap<QString, Treatment> treatments = treatedAs(table);
            QCOMPARE(treatments.size(), boxes.size());
            for (const EntryBox& b : boxes)
                QCOMPARE(treatments.value(b.name, Treatment(-1)), b.treatment);
        };
        frmTenant add;
        check(&add, tenantBoxes(), sk::treatments::tenantForm());
        frmTenantRecord record;
        check(&record, tenantBoxes(), sk::treatments::tenantForm());
        frmTenantSearch search;
        check(&search, tenantSearchBoxes(), sk::treatments::tenantSearch);
        frmVisitorParkingAdd visitorAdd;
        check(&visitorAdd, visitorAddBoxes(), sk::treatments::visitorAdd);
        frmVisitorParkingSearch visitorSearch;
        check(&visitorSearch, visitorSearchBoxes(), sk::treatments::visitorSearch);
    }

    // Add Tenant, the three tenant searches, the browser's display and UpDate, and the
    // Tenant Report.
    void tenantScreens_data() { addInputRows(); }
    void tenantScreens()
    {
        QFETCH(QString, input);
        QFETCH(ReadBack, readBack);
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        const QString path = env.databasePath();

        // What the searched boxes will hold, and decoys of it stored first.
        auto tidied = [&](const char* name) {
            const EntryBox& b = entry(tenantBoxes(), name);
            const QString held = heldAfterPaste(b, input);
            return sk::applyTreatment(b.treatment, held);
        };
        const QString suite = tidied("txtTenantSuiteNumber");
        const int decoys = storeDecoyTenants(suite, tidied("txtTenantPrimaryParkVehPlateNo"),
                                             tidied("txtTenantPrimaryParkStallNo"));
        QVERIFY(decoys >= 3);

        // Add Tenant.
        QMap<QString, QString> added;
        env.onModal([&](QDialog* d) {
            [&] {
                QVERIFY(sk::test::showActive(d));
                QWidget* add = d->findChild<QPushButton*>("cmdTenantAdd");
                added = pasteIntoEveryBox(d, tenantBoxes(), input, add);
                click(d, "cmdTenantAdd");
            }();
            return d->result();
        });
        sk::commands::showTenantAdd(nullptr);
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(messageTexts(), QStringList{"Your Record Was Successfully Added"});
        QCOMPARE(env.modalTitles(), QStringList{"Add Tenant Parking Record"});
        QMap<QString, QString> expected = asRecord(tenantBoxes(), added);
        QCOMPARE(lastRow(path, f::TenantTable, f::tenantFields()), expected);
        QCOMPARE(expected.value(f::TenantSuiteNo), suite);
        checkFileIntact(path, decoys + 1, 0);

        // The three searches find this tenant, not a decoy (the decoys come first in
        // last-name order, so a wrong match would show one).
        const QString counter = QStringLiteral("Tenant Record: %1 of %1").arg(decoys + 1);
        auto searchFor = [&](const char* boxName, const char* buttonName,
                             std::function<void(QDialog*)> inBrowser) {
            TenantSearchOutcome out;
            env.onModal([&](QDialog* d) {
                [&] {
                    QVERIFY(sk::test::showActive(d));
                    if (d->windowTitle() == QLatin1String("Tenant Search")) {
                        const EntryBox& b = entry(tenantSearchBoxes(), boxName);
                        QWidget* button = d->findChild<QPushButton*>(buttonName);
                        const QMap<QString, QString> held =
                            pasteIntoEveryBox(d, {b}, input, button);
                        out.searched = held.value(b.name);
                        click(d, buttonName);
                        out.messages = messageTexts();
                        return;
                    }
                    out.shownSuite = boxText(findBox(d, "txtTenantSuiteNumber"));
                    QCOMPARE(d->findChild<QLabel*>("lblRecordNumber")->text(), counter);
                    if (inBrowser)
                        inBrowser(d);
                    click(d, "cmdExit");
                }();
                return d->result();
            });
            MessageBox::clearShown();
            sk::commands::showTenantSearch(nullptr);
            return out;
        };
        const struct {
            const char* box;
            const char* button;
            QString field;
        } searches[] = {
            {"txtTenantLicensePlateNo", "cmdSearchLicensePlateNo", f::TenantPrimaryParkVehPlateNo},
            {"txtTenantParkingNumber", "cmdSearchParkingNo", f::TenantPrimaryParkStallNo},
        };
        for (const auto& s : searches) {
            const TenantSearchOutcome out = searchFor(s.box, s.button, {});
            QVERIFY(!QTest::currentTestFailed());
            QVERIFY2(out.messages.isEmpty(), qPrintable(out.messages.join(u'|')));
            QCOMPARE(out.searched.toUpper(), expected.value(s.field).toUpper());
            QCOMPARE(out.shownSuite, suite);
        }

        // By suite number; the browser shows every field exactly as stored, takes the
        // input again (another value of the same kind) and saves it with UpDate.
        const QString variant = variantOf(input);
        QMap<QString, QString> edited;
        const TenantSearchOutcome bySuite =
            searchFor("txtTenantSuiteNumber", "cmdSearchSuiteNo", [&](QDialog* d) {
                for (const EntryBox& b : tenantBoxes())
                    QCOMPARE(boxText(findBox(d, b.name)), expected.value(b.field));
                auto* update = d->findChild<QPushButton*>("cmdUpdate");
                QVERIFY(!update->isEnabled());
                edited = pasteIntoEveryBox(d, tenantBoxes(), variant, update);
                QVERIFY(update->isEnabled());
                MessageBox::clearShown();
                click(d, "cmdUpdate");
                QVERIFY2(MessageBox::shownMessages().isEmpty(),
                         qPrintable(messageTexts().join('|')));
                QVERIFY(!update->isEnabled());
            });
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(bySuite.searched, suite);
        QCOMPARE(bySuite.shownSuite, suite);
        expected = asRecord(tenantBoxes(), edited);
        QCOMPARE(lastRow(path, f::TenantTable, f::tenantFields()), expected);
        checkFileIntact(path, decoys + 1, 0);

        // The Tenant Report prints the edited tenant last (the decoys have no last name).
        MessageBox::clearShown();
        sk::commands::showTenantReport(nullptr);
        QVERIFY(MessageBox::shownMessages().isEmpty());
        sk::report::PreviewWindow* report = openPreview(QStringLiteral("Tenant Report"));
        QVERIFY(report);
        const auto rows = reportRows(report, kTenantReportFields);
        QCOMPARE(rows.size(), decoys + 1);
        QMap<QString, QString> printed;
        for (const QString& field : kTenantReportFields)
            printed.insert(field, expected.value(field));
        QCOMPARE(rows.last(), printed);
        const QString text = printedText(report, env.programFolder() + "/tenants.pdf");
        QVERIFY(text.startsWith(QStringLiteral("TenantReport")));
        QStringList drawn; // in the detail's order
        for (const QString& field : kTenantReportFields)
            drawn.append(printed.value(field));
        QVERIFY2(readsBack(text, drawn, readBack),
                 qPrintable(drawn.join(u'|') + " not in " + text));
        QVERIFY(report->close());
        checkFileIntact(path, decoys + 1, 0);
    }

    // Add Visitor, the visitor search with its grid and tenant notice, and the Visitor
    // Parking Report.
    void visitorScreens_data() { addInputRows(); }
    void visitorScreens()
    {
        QFETCH(QString, input);
        QFETCH(ReadBack, readBack);
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        const QString path = env.databasePath();

        const EntryBox& plateBox = entry(visitorAddBoxes(), "txtVisitorParkingVehPlateNo");
        const QString plate =
            sk::applyTreatment(plateBox.treatment, heldAfterPaste(plateBox, input));
        // Decoy visits of similar plates, and tenants whose plates are decoys too: the
        // notice that the plate is a tenant's must stay hidden.
        const int decoyVisits = storeDecoyVisits(plate);
        const int decoyTenants = storeDecoyTenants(QStringLiteral("S"), plate, QStringLiteral("P"));

        // Add Visitor, with a ticket.
        QMap<QString, QString> added;
        QDate date;
        QTime time;
        env.onModal([&](QDialog* d) {
            [&] {
                QVERIFY(sk::test::showActive(d));
                QWidget* add = d->findChild<QPushButton*>("cmdAdd");
                added = pasteIntoEveryBox(d, visitorAddBoxes(), input, add);
                auto* ticket = d->findChild<QCheckBox*>("chkCitationIssued");
                ticket->setFocus(Qt::TabFocusReason);
                QTest::keyClick(ticket, Qt::Key_Space);
                QVERIFY(ticket->isChecked());
                date = d->findChild<QDateEdit*>("dtpVisitorParkingDate")->date();
                time = d->findChild<QTimeEdit*>("dtpVisitorParkingTime")->time();
                click(d, "cmdAdd");
            }();
            return d->result();
        });
        MessageBox::clearShown();
        sk::commands::showVisitorAdd(nullptr);
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(messageTexts(), QStringList{"Your Record Was Successfully Added"});
        QMap<QString, QString> expected = asRecord(visitorAddBoxes(), added);
        expected.insert(f::VisitorParkingDate, date.toString(Qt::ISODate));
        expected.insert(f::VisitorParkingTime, time.toString(Qt::ISODate));
        expected.insert(f::VisitorCitationIssued, QStringLiteral("Yes"));
        QCOMPARE(lastRow(path, f::VisitorParking, f::visitorFields()), expected);
        QCOMPARE(expected.value(f::VisitorParkingVehPlateNo), plate);
        checkFileIntact(path, decoyTenants, decoyVisits + 1);

        // The search lists exactly this visit, its ticket cell marked.
        env.onModal([&](QDialog* d) {
            [&] {
                QVERIFY(sk::test::showActive(d));
                QWidget* search = d->findChild<QPushButton*>("cmdSearch");
                const QMap<QString, QString> held =
                    pasteIntoEveryBox(d, visitorSearchBoxes(), input, search);
                QCOMPARE(held.value("txtVisitorParkingVehPlateNo"), plate);
                MessageBox::clearShown();
                click(d, "cmdSearch");
                QVERIFY2(MessageBox::shownMessages().isEmpty(),
                         qPrintable(messageTexts().join('|')));
                const QAbstractItemModel* m =
                    d->findChild<QTableView*>("msgVisitorParkingSearch")->model();
                QCOMPARE(m->rowCount(), 1);
                auto cell = [&](int column) { return m->index(0, column).data().toString(); };
                QCOMPARE(cell(0), expected.value(f::TenantSuiteNo));
                QCOMPARE(cell(3), plate);
                QCOMPARE(cell(4), expected.value(f::VisitorParkingVehColor));
                QCOMPARE(cell(5), expected.value(f::VisitorParkingVehMake));
                QCOMPARE(cell(6), QStringLiteral("Yes"));
                QCOMPARE(m->index(0, 6).data(Qt::BackgroundRole).value<QBrush>().color(),
                         QColor(255, 0, 0));
                auto* notice = d->findChild<QLabel*>("lblTenantRecord");
                QVERIFY(notice->isHidden());

                // Once a tenant has this very plate as alternate plate, the notice shows.
                storeTenant(QStringLiteral("T"), {{f::TenantAltParkVehPlateNo, plate}});
                click(d, "cmdSearch");
                QVERIFY(MessageBox::shownMessages().isEmpty());
                QCOMPARE(m->rowCount(), 1);
                QVERIFY(!notice->isHidden());
                click(d, "cmdPrint");
            }();
            return d->result();
        });
        sk::commands::showVisitorSearch(nullptr);
        QVERIFY(!QTest::currentTestFailed());

        // The Visitor Parking Report prints that one visit.
        sk::report::PreviewWindow* report = openPreview(QStringLiteral("Visitor Parking Report"));
        QVERIFY(report);
        const auto rows = reportRows(report, kVisitorReportFields);
        QCOMPARE(rows.size(), 1);
        QMap<QString, QString> printed;
        for (const QString& field : kVisitorReportFields)
            printed.insert(field, expected.value(field));
        QCOMPARE(rows[0], printed);
        const QString text = printedText(report, env.programFolder() + "/visits.pdf");
        QVERIFY(text.contains(QStringLiteral("PlateNo:")));
        QStringList drawn;
        for (const QString& field : kVisitorDetailFields)
            drawn.append(report->document().rows().text(0, field));
        QVERIFY2(readsBack(text, drawn, readBack),
                 qPrintable(drawn.join(u'|') + " not in " + text));
        QVERIFY(report->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!db::dbConnection && !db::rsVisitor);
        checkFileIntact(path, decoyTenants + 1, decoyVisits + 1);
    }
};

QTEST_MAIN(TestBadInput)
#include "tst_badinput.moc"
