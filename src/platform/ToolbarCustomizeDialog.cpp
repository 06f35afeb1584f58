/*
 * Lets the user edit a toolbar layout, which is a list of entry keys and separators, using two
 * lists: the entries not yet placed and the current layout. Every edit builds a new layout, passes
 * it through sanitizeToolbarLayout(), rebuilds both lists and emits layoutChanged(), so listeners
 * see each step rather than only the final one. Reset restores the designed layout, and Close only
 * accepts the dialog.
 */
#include "platform/ToolbarCustomizeDialog.h"

#include "ui_dlgCustomizeToolbar.h"

namespace sk {

// Separators are kept, any number of them and in place, along with the first occurrence of each
// key that names an entry. For example, keys {a, separator, x, a} with entries a and b give {a,
// separator}.
QStringList sanitizeToolbarLayout(const QStringList& layout, const QList<ToolbarEntry>& entries)
{
    QStringList result;
    for (const QString& key : layout) {
        if (key == kToolbarSeparator) {
            result.append(key);
            continue;
        }
        const bool known = std::any_of(entries.begin(), entries.end(),
                                       [&](const ToolbarEntry& e) { return e.key == key; });
        if (known && !result.contains(key))
            result.append(key);
    }
    return result;
}

ToolbarCustomizeDialog::ToolbarCustomizeDialog(QList<ToolbarEntry> entries,
                                               QStringList designedLayout,
                                               QStringList currentLayout, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::dlgCustomizeToolbar>()),
      m_entries(std::move(entries)), m_designed(std::move(designedLayout)),
      m_layout(sanitizeToolbarLayout(currentLayout, m_entries))
{
    // The starting layout was sanitized in the initializer list, so refresh() can rely on every
    // non-separator key having an entry.
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    connect(ui->cmdAdd, &QPushButton::clicked, this, &ToolbarCustomizeDialog::addSelected);
    connect(ui->cmdRemove, &QPushButton::clicked, this, &ToolbarCustomizeDialog::removeSelected);
    connect(ui->cmdMoveUp, &QPushButton::clicked, this, [this] { moveSelected(-1); });
    connect(ui->cmdMoveDown, &QPushButton::clicked, this, [this] { moveSelected(1); });
    connect(ui->cmdReset, &QPushButton::clicked, this, &ToolbarCustomizeDialog::reset);
    connect(ui->cmdClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->lstAvailable, &QListWidget::itemDoubleClicked, this,
            &ToolbarCustomizeDialog::addSelected);
    connect(ui->lstCurrent, &QListWidget::itemDoubleClicked, this,
            &ToolbarCustomizeDialog::removeSelected);
    connect(ui->lstAvailable, &QListWidget::currentRowChanged, this,
            &ToolbarCustomizeDialog::updateButtons);
    connect(ui->lstCurrent, &QListWidget::currentRowChanged, this,
            &ToolbarCustomizeDialog::updateButtons);
    refresh(0);
}

ToolbarCustomizeDialog::~ToolbarCustomizeDialog() = default;

const ToolbarEntry* ToolbarCustomizeDialog::entry(const QString& key) const
{
    for (const ToolbarEntry& e : m_entries)
        if (e.key == key)
            return &e;
    return nullptr;
}

void ToolbarCustomizeDialog::refresh(int currentRow)
{
    ui->lstAvailable->clear();
    // The separator is always listed first and always offered, since a layout may hold any number
    // of them; entries already placed are left out.
    auto* separator = new QListWidgetItem(tr("Separator"), ui->lstAvailable);
    separator->setData(Qt::UserRole, kToolbarSeparator);
    for (const ToolbarEntry& e : m_entries) {
        if (m_layout.contains(e.key))
            continue;
        auto* item = new QListWidgetItem(e.icon, e.caption, ui->lstAvailable);
        item->setData(Qt::UserRole, e.key);
    }
    // Row 0 always exists because of the separator, so Add starts enabled.
    ui->lstAvailable->setCurrentRow(0);

    ui->lstCurrent->clear();
    for (const QString& key : m_layout) {
        QListWidgetItem* item = nullptr;
        if (key == kToolbarSeparator) {
            item = new QListWidgetItem(tr("Separator"), ui->lstCurrent);
        } else {
            const ToolbarEntry* e = entry(key);
            // This pointer cannot be null, because every key in m_layout passed
            // sanitizeToolbarLayout().
            item = new QListWidgetItem(e->icon, e->caption, ui->lstCurrent);
        }
        item->setData(Qt::UserRole, key);
    }
    if (!m_layout.isEmpty())
        ui->lstCurrent->setCurrentRow(qBound(0, currentRow, int(m_layout.size()) - 1));
    updateButtons();
}

void ToolbarCustomizeDialog::updateButtons()
{
    const int row = ui->lstCurrent->currentRow();
    ui->cmdAdd->setEnabled(ui->lstAvailable->currentItem() != nullptr);
    ui->cmdRemove->setEnabled(row >= 0);
    ui->cmdMoveUp->setEnabled(row > 0);
    // Rows of lstCurrent match layout indexes one to one, so Down is disabled on the last row.
    ui->cmdMoveDown->setEnabled(row >= 0 && row < m_layout.size() - 1);
}

void ToolbarCustomizeDialog::apply(QStringList layout, int currentRow)
{
    m_layout = sanitizeToolbarLayout(layout, m_entries);
    refresh(currentRow);
    // The signal is emitted after the lists are rebuilt, with the sanitized layout, so a rejected
    // duplicate key never reaches listeners.
    emit layoutChanged(m_layout);
}

void ToolbarCustomizeDialog::addSelected()
{
    QListWidgetItem* item = ui->lstAvailable->currentItem();
    if (!item)
        return;
    // New buttons go in front of the selected toolbar button, as in most customisers.
    int at = ui->lstCurrent->currentRow();
    if (at < 0)
        at = m_layout.size();
    QStringList layout = m_layout;
    layout.insert(at, item->data(Qt::UserRole).toString());
    apply(layout, at);
}

void ToolbarCustomizeDialog::removeSelected()
{
    const int row = ui->lstCurrent->currentRow();
    if (row < 0)
        return;
    QStringList layout = m_layout;
    layout.removeAt(row);
    apply(layout, row);
}

void ToolbarCustomizeDialog::moveSelected(int delta)
{
    const int row = ui->lstCurrent->currentRow();
    const int to = row + delta;
    // A move past either end is ignored, as is any move when nothing is selected.
    if (row < 0 || to < 0 || to >= m_layout.size())
        return;
    QStringList layout = m_layout;
    layout.move(row, to);
    apply(layout, to);
}

void ToolbarCustomizeDialog::reset()
{
    // The designed layout goes through sanitizing like any edit, so unknown or repeated keys in it
    // are dropped.
    apply(m_designed, 0);
}

} // namespace sk
