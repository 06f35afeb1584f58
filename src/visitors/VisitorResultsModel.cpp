/*
 * Serves the visitor search grid lazily. fill swaps in a recordset and resets the model. data()
 * asks row() for a record; row() reads it into a cached Row through seek(), which walks the
 * recordset's cursor to that record. A read error during painting is stored and stops further
 * reads. A queued dropUnreadRows then removes the failed row and every row after it, and emits
 * readFailed once per fill.
 */
#include "visitors/VisitorResultsModel.h"

#include "data/Fields.h"
#include "platform/DbError.h"
#include "platform/Recordset.h"
#include "platform/TextFormat.h"

#include <QBrush>
#include <QColor>
#include <QDate>
#include <QFont>

namespace f = sk::fields;

namespace {
// Each insert costs 1, so up to 2048 rows stay cached; an evicted row is read again through seek
// when it returns to view.
constexpr int kCachedRows = 2048;
} // namespace

const QString& VisitorResultsModel::formatString()
{
    static const QString format = QStringLiteral(
        "<Suite No      |<Time                     |< Date                        |< Plate         "
        "|< Color     |< Model                          |< Ticket");
    return format;
}

QStringList VisitorResultsModel::headerPieces()
{
    QStringList pieces;
    // Only one leading alignment sign is stripped, so "< Date" keeps its leading blank.
    for (const QString& piece : formatString().split(QLatin1Char('|'))) {
        const bool aligned = piece.startsWith(QLatin1Char('<')) ||
                             piece.startsWith(QLatin1Char('^')) ||
                             piece.startsWith(QLatin1Char('>'));
        pieces.append(aligned ? piece.mid(1) : piece);
    }
    return pieces;
}

VisitorResultsModel::VisitorResultsModel(QObject* parent)
    : QAbstractTableModel(parent), m_cache(kCachedRows)
{
    // The first character picks the alignment: '^' centres, '>' aligns right, and '<' or no sign
    // aligns left; every column is also centred vertically.
    for (const QString& piece : formatString().split(QLatin1Char('|'))) {
        Qt::Alignment alignment = Qt::AlignLeft;
        if (piece.startsWith(QLatin1Char('^')))
            alignment = Qt::AlignHCenter;
        else if (piece.startsWith(QLatin1Char('>')))
            alignment = Qt::AlignRight;
        m_alignments.append(alignment | Qt::AlignVCenter);
    }
    // Trailing blanks are chopped, so "<Suite No      " becomes "Suite No"; a leading blank stays.
    for (QString header : headerPieces()) {
        while (header.endsWith(QLatin1Char(' ')))
            header.chop(1);
        m_headers.append(header);
    }
}

VisitorResultsModel::~VisitorResultsModel() = default;

void VisitorResultsModel::fill(std::shared_ptr<sk::Recordset> visits)
{
    beginResetModel();
    m_visits = std::move(visits);
    m_cache.clear();
    // With a null recordset the grid has no rows. m_visitCount keeps the recordset's own count,
    // because m_rows can shrink later when unread rows are dropped.
    m_rows = m_visits ? m_visits->recordCount() : 0;
    m_visitCount = m_rows;
    m_filled = true;
    // Clearing the failure and the reported flag lets a new fill read again and report its own
    // first failure.
    m_failure.reset();
    m_reported = false;
    endResetModel();
}

void VisitorResultsModel::clear()
{
    // Clearing does nothing before the first fill or twice in a row. The row count is kept and
    // only repainted, and data() then gives empty text.
    if (!m_filled)
        return;
    m_filled = false;
    m_cache.clear();
    m_failure.reset();
    m_visits.reset();
    if (m_rows > 0)
        emit dataChanged(index(0, 0), index(m_rows - 1, kColumns - 1));
}

int VisitorResultsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int VisitorResultsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QVariant VisitorResultsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumns)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return m_headers.at(section);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(m_alignments.at(section));
    return {};
}

QVariant VisitorResultsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows || index.column() >= kColumns)
        return {};
    const int column = index.column();
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(m_alignments.at(column));
    // Unfilled, including the single design row m_rows starts with, cells show empty text but keep
    // their alignment.
    if (!m_filled)
        return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();

    switch (role) {
    case Qt::DisplayRole:
        if (const Row* r = row(index.row()))
            return r->cells[size_t(column)];
        return QString();
    case Qt::BackgroundRole:
        // The ticket cell is red and bold only when its text is "Yes".
        if (column == kTicketColumn) {
            if (const Row* r = row(index.row()); r && r->ticket)
                return QBrush(QColor(255, 0, 0));
        }
        return {};
    case Qt::FontRole:
        if (column == kTicketColumn) {
            if (const Row* r = row(index.row()); r && r->ticket) {
                QFont bold;
                bold.setBold(true);
                return bold;
            }
        }
        return {};
    default:
        return {};
    }
}

void VisitorResultsModel::seek(int number) const
{
    // Rows are visited in runs (the rows on screen), so moving from where the recordset
    // stands is cheap; a jump goes from whichever end is nearer.
    sk::Recordset& rs = *m_visits;
    // A positive position is taken as one-based; anything else forces a start from the first
    // record.
    const int position = rs.absolutePosition();
    int current = position > 0 ? position - 1 : -1;
    // number is the distance from the first record. For example, with the cursor on record 10,
    // seek(1900) over 2000 visits: 1900 < 1890 fails, so the cursor stays; then 99 < 1890 holds,
    // so it moves last and steps back 99 times.
    if (current < 0 || number < qAbs(number - current)) {
        rs.moveFirst();
        current = 0;
    }
    // The recordset's last row, also when the grid dropped rows it could not read.
    if (m_visitCount - 1 - number < qAbs(number - current)) {
        rs.moveLast();
        current = m_visitCount - 1;
    }
    for (; current < number; ++current)
        rs.moveNext();
    for (; current > number; --current)
        rs.movePrevious();
}

const VisitorResultsModel::Row* VisitorResultsModel::row(int number) const
{
    // A cached row needs no cursor move at all.
    if (const Row* cached = m_cache.object(number))
        return cached;
    // After a failure nothing is read until dropUnreadRows has run.
    if (!m_visits || m_failure)
        return nullptr;
    auto fresh = std::make_unique<Row>();
    try {
        seek(number);
        const sk::Recordset& rs = *m_visits;
        const QVariant date = rs.value(f::VisitorParkingDate);
        fresh->cells[0] = rs.text(f::TenantSuiteNo);
        fresh->cells[1] = rs.text(f::VisitorParkingTime);
        // A date value is shown in the long format; any other value is shown as its string.
        fresh->cells[2] =
            date.typeId() == QMetaType::QDate ? sk::longDateText(date.toDate()) : date.toString();
        fresh->cells[3] = rs.text(f::VisitorParkingVehPlateNo);
        fresh->cells[4] = rs.text(f::VisitorParkingVehColor);
        fresh->cells[5] = rs.text(f::VisitorParkingVehMake);
        fresh->cells[6] = rs.text(f::VisitorCitationIssued);
        fresh->ticket = fresh->cells[6] == QLatin1String("Yes");
    } catch (const sk::DbError& error) {
        // The view is painting: the rows may not change under it.
        m_failure = error;
        m_failedRow = number;
        // The call is queued so that rows are removed only after the paint. The const_cast is
        // needed because row() is reached from the const data().
        QMetaObject::invokeMethod(const_cast<VisitorResultsModel*>(this),
                                  &VisitorResultsModel::dropUnreadRows, Qt::QueuedConnection);
        return nullptr;
    }
    // The cache now owns the row. The pointer stays valid until a later insert evicts it, and
    // callers use it at once.
    Row* raw = fresh.release();
    m_cache.insert(number, raw);
    return raw;
}

void VisitorResultsModel::dropUnreadRows()
{
    if (!m_failure)
        return; // cleared or filled anew meanwhile
    const sk::DbError error = *m_failure;
    // For example, with 1000 rows and a failure at 400, rows 400 to 999 go and m_rows becomes 400.
    // Their cache entries go too, so a later fill's indexes never hit stale rows.
    if (m_failedRow < m_rows) {
        beginRemoveRows(QModelIndex(), m_failedRow, m_rows - 1);
        for (int number : m_cache.keys())
            if (number >= m_failedRow)
                m_cache.remove(number);
        m_rows = m_failedRow;
        endRemoveRows();
    }
    m_failure.reset();
    if (!m_reported) {
        m_reported = true;
        emit readFailed(error);
    }
}
