#include "tenants/TenantDialog.h"

#include "data/EntryRules.h"
#include "platform/DialogKeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace sk::tenants {

namespace {
bool yearRefused(const QLineEdit* box)
{
    return !yearAccepted(box->text());
}
} // namespace

TenantDialog::TenantDialog(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (now && now->window() == this)
            m_focusCameFrom = old;
    });
}

void TenantDialog::setUpBoxesAndButtons(std::span<const BoxTreatment> treatments)
{
    attachTreatments(this, treatments);
    for (const BoxTreatment& entry : treatments)
        if (entry.onLostFocus == Treatment::YearCheck)
            if (auto* box = findChild<QLineEdit*>(QString::fromLatin1(entry.box)))
                m_yearBoxes.append(box);
    for (QPushButton* button : findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
        button->installEventFilter(this);
    }
}

void TenantDialog::keyPressEvent(QKeyEvent* event)
{
    // In a box, Enter reaches only a default button, if the screen has one.
    if (!sk::takeDialogKey(this, event))
        QDialog::keyPressEvent(event);
}

bool TenantDialog::eventFilter(QObject* watched, QEvent* event)
{
    // An access key (Alt+A) clicks a button without moving the focus, so the box being
    // edited would keep its text untidied and a wrong year would slip through. It moves
    // the focus first, as a click does, and a refused year stops it the same way.
    if (event->type() == QEvent::Shortcut) {
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (button && button->isEnabled() && button->focusPolicy() != Qt::NoFocus) {
            button->setFocus(Qt::ShortcutFocusReason);
            for (QLineEdit* year : m_yearBoxes)
                if (year == m_focusCameFrom && yearRefused(year))
                    return true;
        }
    }
    // The toolkit hands the focus to a clicked button before the press arrives. A year
    // box left with a wrong year has shown its message and is about to take the focus
    // back: the press must not start a click.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (button && button->window()->focusWidget() == button) {
            for (QLineEdit* year : m_yearBoxes)
                if (year == m_focusCameFrom && yearRefused(year))
                    return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace sk::tenants
