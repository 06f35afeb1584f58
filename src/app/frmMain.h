#pragma once

#include "platform/ToolbarCustomizeDialog.h"

#include <QMainWindow>
#include <QMap>
#include <QPointer>

#include <memory>

class QLabel;
class QTimer;

namespace sk {
class DataFileHold;
namespace backups {
struct Outcome;
}
} // namespace sk

namespace Ui {
class frmMain;
}

// The program's only non-modal window: menus, picture toolbar and status bar. Every
// command opens a modal dialog of another screen or runs a shell routine.
class frmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    // Form load: status bar panels, then the Getting Started notice (modal).
    void load();

    // Public routines other screens and the menus call.
    void ShowHelpFile(int context);
    void BackupDatabase();
    void RestoreData();
    void ShowOptions();
    void ShowTenantReport();
    void ShowOverLimitReport();

    // The program's hold on its data file and its automatic backup; idle until the start-up
    // takes them in hand.
    sk::DataFileHold& dataFile() const { return *m_dataFile; }
    void showAutomaticBackupOutcome(const sk::backups::Outcome& outcome);

    // Toolbar.
    QList<sk::ToolbarEntry> toolbarEntries() const;
    static QStringList designedToolbarLayout();
    QStringList toolbarLayout() const { return m_layout; }
    void applyToolbarLayout(const QStringList& layout);
    void saveToolbarLayout();
    void restoreToolbarLayout();
    void customizeToolbar();
    void dispatchToolbarKey(const QString& key);
    QAction* toolbarAction(const QString& key) const { return m_buttons.value(key); }

    // Status bar: panels are 1-based, as the operator counts them.
    int panelCount() const { return int(m_panels.size()); }
    QLabel* panel(int index) const;
    QString panelKey(int index) const;
    int panelWidth(int index) const;
    void SetUpStatusBar();
    int twipsToPixels(int twips) const;

signals:
    // The window has been unloaded (Exit or the close box): the program ends.
    void unloaded();

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class StatusPanel;
    struct Panel {
        QString key;
        StatusPanel* label = nullptr;
    };
    void addPanel(const QString& key);
    bool setPanel1Width(int margin);
    void refreshDatePanel();
    void connectMenus();

    std::unique_ptr<Ui::frmMain> ui;
    QList<Panel> m_panels;
    QMap<QString, QAction*> m_buttons;
    QList<QAction*> m_separators;
    QStringList m_layout;
    QTimer* m_dateTimer = nullptr;
    sk::DataFileHold* m_dataFile = nullptr;
    bool m_centred = false;
};
