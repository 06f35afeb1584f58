#pragma once

#include "data/VisitorStatistics.h"

#include <QDialog>

#include <memory>

namespace Ui {
class frmVisitorStatistics;
}
class QChart;

// The visitor log's shape over a period: the summary table and four charts, all following
// the period as the operator changes it. What is shown comes from one statistics object,
// read once per change; the table and the charts never query.
class frmVisitorStatistics : public QDialog {
    Q_OBJECT
public:
    explicit frmVisitorStatistics(QWidget* parent = nullptr);
    ~frmVisitorStatistics() override;

    // Form load: the last twelve months up to today read. False when the data file could not
    // be read: the operator has been told, and the dialog is not to be shown.
    bool load();
    // Both ends of the period at once, read once.
    void setPeriod(const QDate& from, const QDate& to);
    const sk::db::VisitorStatistics& statistics() const { return m_statistics; }
    // The whole page as PNG, or PDF when the name ends in .pdf. False when it could not be
    // written (the operator has been told).
    bool saveTo(const QString& path);

    // The summary's rows as shown: (measure, value).
    QList<QPair<QString, QString>> summaryRows() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool read();
    void showFigures();
    void save();

    std::unique_ptr<Ui::frmVisitorStatistics> ui;
    sk::db::VisitorStatistics m_statistics;
};
