#pragma once

#include <QDialog>

#include <memory>

class QDateTime;

namespace Ui {
class frmAbout;
}

// The About box: product, version, the executable's build date and whom to call.
class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* parent = nullptr);
    ~frmAbout() override;

    // Form load: fills title, version and build date. The date is read from the executable's
    // file each time, so a replaced executable shows its own.
    void load();

    static QString versionText();
    static QString buildDateText();

private:
    std::unique_ptr<Ui::frmAbout> ui;
};
