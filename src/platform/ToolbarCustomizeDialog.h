#pragma once

#include <QDialog>
#include <QIcon>
#include <QList>
#include <QStringList>

#include <memory>

namespace Ui {
class dlgCustomizeToolbar;
}

namespace sk {

// A toolbar button that the operator may place: the key decides what it does.
struct ToolbarEntry {
    QString key;
    QString caption;
    QIcon icon;
};

// A toolbar layout is the ordered list of keys on the bar; this marks a separator.
inline const QString kToolbarSeparator = QStringLiteral("-");

// Keeps only what a layout may hold: known keys, each once, and separators.
QStringList sanitizeToolbarLayout(const QStringList& layout, const QList<ToolbarEntry>& entries);

// The toolbar's own Customize dialog: add, remove and reorder buttons and separators.
// Every change is announced at once with layoutChanged.
class ToolbarCustomizeDialog : public QDialog {
    Q_OBJECT
public:
    ToolbarCustomizeDialog(QList<ToolbarEntry> entries, QStringList designedLayout,
                           QStringList currentLayout, QWidget* parent = nullptr);
    ~ToolbarCustomizeDialog() override;

    QStringList layout() const { return m_layout; }

signals:
    void layoutChanged(const QStringList& layout);

private:
    void addSelected();
    void removeSelected();
    void moveSelected(int delta);
    void reset();
    void apply(QStringList layout, int currentRow);
    void refresh(int currentRow);
    void updateButtons();
    const ToolbarEntry* entry(const QString& key) const;

    std::unique_ptr<Ui::dlgCustomizeToolbar> ui;
    QList<ToolbarEntry> m_entries;
    QStringList m_designed;
    QStringList m_layout;
};

} // namespace sk
