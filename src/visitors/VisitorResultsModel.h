#pragma once

#include "platform/DbError.h"

#include <QAbstractTableModel>
#include <QCache>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>

namespace sk {
class Recordset;
}

// The visitor search's results grid: one row per visit of the filtered visitor recordset,
// read from the recordset only when the view asks for it, so that any number of matches
// costs no more than the rows on screen.
class VisitorResultsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kColumns = 7;
    static constexpr int kTicketColumn = 6;

    // The grid's format string: '|' separates the columns, '<' aligns one to the left,
    // and the rest, blanks included, is the header text that also sets the width.
    static const QString& formatString();
    // The header texts with their blanks, as in the format string.
    static QStringList headerPieces();

    explicit VisitorResultsModel(QObject* parent = nullptr);
    ~VisitorResultsModel() override;

    // FillResultsGrid: one row per record of the recordset.
    void fill(std::shared_ptr<sk::Recordset> visits);
    // ClearResults: every cell empty and unmarked; the number of rows stays.
    void clear();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    // A visit could not be read as it scrolled into view. That row and the ones after it
    // are gone from the grid (the rows before it stay); said once per fill.
    void readFailed(const sk::DbError& error);

private:
    struct Row {
        std::array<QString, kColumns> cells;
        bool ticket = false;
    };
    const Row* row(int number) const;
    void seek(int number) const;
    void dropUnreadRows();

    std::shared_ptr<sk::Recordset> m_visits;
    int m_rows = 1; // the design: one empty data row
    int m_visitCount = 0;
    bool m_filled = false;
    QStringList m_headers;
    QList<Qt::Alignment> m_alignments;
    mutable QCache<int, Row> m_cache;
    // A read failed during a paint: the rows go once the paint is over, and until then
    // nothing more is read (a locked file would make every read wait).
    mutable std::optional<sk::DbError> m_failure;
    mutable int m_failedRow = -1;
    bool m_reported = false;
};
