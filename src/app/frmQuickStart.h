#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class frmQuickStart;
}

// The Getting Started notice. It decides itself, from the operator's setting, whether it is
// shown at all.
class frmQuickStart : public QDialog {
    Q_OBJECT
public:
    static const QString kSettingSection; // "Options"
    static const QString kSettingKey;     // "Show Tips at Startup"

    explicit frmQuickStart(QWidget* parent = nullptr);
    ~frmQuickStart() override;

    // Form load. Returns false when the operator has turned the notice off: the dialog has
    // then unloaded itself and must not be shown.
    bool load();

    static QString noticeText();
    // The stored setting read as a whole number: off only for an explicit 0.
    static bool showAtStartUp();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::unique_ptr<Ui::frmQuickStart> ui;
};
