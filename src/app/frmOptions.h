#pragma once

#include "data/BuildingSettings.h"
#include "data/DataSource.h"

#include <QDialog>

#include <memory>

namespace Ui {
class frmOptions;
}

// Options: one page of tabOptions per subject. Each page has a load and a store of its own;
// the pages that keep the building's settings read and change one set of them, saved in one
// transaction when OK is pressed. The data source is the operator's own, in the per-user
// settings.
class frmOptions : public QDialog {
    Q_OBJECT
public:
    explicit frmOptions(QWidget* parent = nullptr);
    ~frmOptions() override;

    // Reads the stored values (or the defaults) into every page.
    void load();
    // OK: stores every page. When nothing could be saved the operator is told why and the
    // dialog stays open.
    void accept() override;

private:
    void loadBackupsPage();
    void storeBackupsPage();
    void loadVisitorRulesPage();
    void storeVisitorRulesPage();
    void loadDataSourcePage();
    // Whether the page may be stored: a server newly chosen that cannot be opened is kept
    // only when the operator says so.
    bool confirmDataSourcePage();
    // Whether the choice changed.
    bool storeDataSourcePage();
    void showServerChoice();
    // A connection URI pasted into the host box is taken apart into the boxes, without any
    // password it held.
    void takeApartPastedUri();
    sk::PgAddress typedAddress() const;
    bool serverTyped() const;
    // Opens the server the boxes name and tells what happened.
    void testConnection();

    std::unique_ptr<Ui::frmOptions> ui;
    sk::db::BuildingSettings m_building;
    sk::db::DataSource m_source;   // as chosen when the dialog was loaded
    sk::PgAddress m_storedAddress; // the same
};
