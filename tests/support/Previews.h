#pragma once

#include "platform/ReportPreview.h"

#include <QApplication>
#include <QList>

namespace sk::test {

// The report previews shown now: each report opens in a window of its own.
inline QList<sk::report::PreviewWindow*> openPreviews()
{
    QList<sk::report::PreviewWindow*> found;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* preview = qobject_cast<sk::report::PreviewWindow*>(w);
        if (preview && preview->isVisible())
            found.append(preview);
    }
    return found;
}

} // namespace sk::test
