#include "platform/ModalRunner.h"

#include <QDialog>

namespace sk {

namespace {
ModalHook& hook()
{
    static ModalHook h;
    return h;
}
} // namespace

int execModal(QDialog* dialog)
{
    if (hook())
        return hook()(dialog);
    return dialog->exec();
}

void setModalHookForTesting(ModalHook h)
{
    hook() = std::move(h);
}

} // namespace sk
