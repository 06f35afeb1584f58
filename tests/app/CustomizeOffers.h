#pragma once

#include "TestEnv.h"

#include "app/frmMain.h"

#include <QAction>
#include <QDialog>
#include <QListWidget>
#include <QStringList>

namespace sk::test {

// The captions of the buttons the toolbar's Customize dialog offers, opened from the File
// menu and cancelled.
inline QStringList offeredByCustomize(TestEnv& env, frmMain& window)
{
    QStringList offered;
    env.onModal([&offered](QDialog* dialog) {
        if (auto* available = dialog->findChild<QListWidget*>(QStringLiteral("lstAvailable")))
            for (int row = 0; row < available->count(); ++row)
                offered.append(available->item(row)->text());
        return int(QDialog::Rejected);
    });
    window.findChild<QAction*>(QStringLiteral("FileToolBarCustomize"))->trigger();
    env.onModal({});
    return offered;
}

} // namespace sk::test
