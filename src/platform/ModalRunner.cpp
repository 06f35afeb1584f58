#include "platform/ModalRunner.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>

namespace sk {

namespace {
ModalHook& hook()
{
    static ModalHook h;
    return h;
}

bool isPlainWindow(const QWidget* widget)
{
    const Qt::WindowType type = widget->windowType();
    return widget->isVisible() && (type == Qt::Window || type == Qt::Dialog);
}

QList<QPointer<QWidget>> visibleWindows()
{
    QList<QPointer<QWidget>> windows;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (isPlainWindow(widget))
            windows.append(widget);
    return windows;
}
} // namespace

int execModal(QDialog* dialog)
{
    if (hook())
        return hook()(dialog);
    return runModal(dialog);
}

int runModal(QDialog* dialog)
{
    QPointer<QWidget> owner = QApplication::activeWindow();
    if (!owner || owner == dialog)
        owner = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    const QList<QPointer<QWidget>> before = visibleWindows();

    const int result = dialog->exec();

    if (!owner || !owner->isVisible())
        return result; // closed meanwhile: the loop that showed it gives the keyboard back
    // A window shown from the dialog (a report from Print) keeps the keyboard it was given.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window != owner && isPlainWindow(window) && !before.contains(window))
            return result;
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != owner)
        return result;
    owner->activateWindow();
    return result;
}

void setModalHookForTesting(ModalHook h)
{
    hook() = std::move(h);
}

} // namespace sk
