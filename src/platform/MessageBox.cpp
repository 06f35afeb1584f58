/*
 * Routes every message box through show(), which titles it with the application's name. With test
 * mode off, it builds a QMessageBox with the requested icon and buttons, adds a Ctrl+C copy
 * shortcut and runs it through runModal. With test mode on, the message is recorded, an optional
 * hook is called, and a queued answer or the default button is returned. The test state is
 * process-wide, and setTestMode resets all of it.
 */
#include "platform/MessageBox.h"

#include "platform/ModalRunner.h"

#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QPushButton>
#include <QQueue>
#include <QShortcut>

namespace sk {

namespace {
struct TestState {
    bool on = false;
    QQueue<MessageBox::Button> answers;
    QList<MessageBox::Shown> shown;
    std::function<void(const MessageBox::Shown&)> hook;
};
TestState& state()
{
    static TestState s;
    return s;
}

// Exclamation maps to Qt's Warning icon; None, and any value outside the enum, gives no icon.
QMessageBox::Icon toQt(MessageBox::Icon icon)
{
    switch (icon) {
    case MessageBox::Icon::Information:
        return QMessageBox::Information;
    case MessageBox::Icon::Critical:
        return QMessageBox::Critical;
    case MessageBox::Icon::Exclamation:
        return QMessageBox::Warning;
    case MessageBox::Icon::Question:
        return QMessageBox::Question;
    case MessageBox::Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}
} // namespace

QString MessageBox::title()
{
    return QCoreApplication::applicationName();
}

MessageBox::Button MessageBox::show(const QString& text, Icon icon, Buttons buttons,
                                    Button defaultButton, QWidget* parent)
{
    Shown shown{title(), text, icon, buttons, defaultButton};
    auto& s = state();
    if (s.on) {
        s.shown.append(shown);
        if (s.hook) {
            // The call runs on a local copy so that a hook calling setOnShow does not destroy the
            // function while it is still executing.
            auto hook = s.hook; // the hook may replace itself
            hook(shown);
        }
        if (!s.answers.isEmpty())
            return s.answers.dequeue();
        return defaultButton;
    }

    // With no parent given, the box is parented to the active window, if there is one.
    if (!parent)
        parent = QApplication::activeWindow();
    QMessageBox box(toQt(icon), title(), text, QMessageBox::NoButton, parent);
    // Ctrl+C copies the message, so an operator can paste an error into a report.
    auto* copy = new QShortcut(QKeySequence::Copy, &box);
    QObject::connect(copy, &QShortcut::activated, &box, [&box] {
        const QString line = QStringLiteral("---------------------------\n");
        QGuiApplication::clipboard()->setText(line + box.windowTitle() + QLatin1Char('\n') + line +
                                              box.text() + QLatin1Char('\n') + line);
    });
    if (buttons == Buttons::YesNo) {
        QPushButton* yes = box.addButton(QMessageBox::Yes);
        QPushButton* no = box.addButton(QMessageBox::No);
        // No is the escape button, so Esc answers No; only a click on Yes returns Yes.
        box.setDefaultButton(defaultButton == Button::Yes ? yes : no);
        box.setEscapeButton(no);
        runModal(&box);
        return box.clickedButton() == yes ? Button::Yes : Button::No;
    }
    QPushButton* ok = box.addButton(QMessageBox::Ok);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    runModal(&box);
    return Button::Ok;
}

void MessageBox::setTestMode(bool on)
{
    auto& s = state();
    s.on = on;
    s.answers.clear();
    s.shown.clear();
    s.hook = nullptr;
}

void MessageBox::queueAnswer(Button answer)
{
    state().answers.enqueue(answer);
}

void MessageBox::setOnShow(std::function<void(const Shown&)> hook)
{
    state().hook = std::move(hook);
}

QList<MessageBox::Shown> MessageBox::shownMessages()
{
    return state().shown;
}

// Empties the record only; queued answers and the hook stay.
void MessageBox::clearShown()
{
    state().shown.clear();
}

} // namespace sk
