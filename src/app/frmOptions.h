#pragma once

#include "data/BuildingSettings.h"

#include <QDialog>

#include <memory>

namespace Ui {
class frmOptions;
}

// Options: one page of tabOptions per subject. Each page has a load and a store of its own;
// the pages that keep the building's settings read and change one set of them, saved in one
// transaction when OK is pressed.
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

    std::unique_ptr<Ui::frmOptions> ui;
    sk::db::BuildingSettings m_building;
};
