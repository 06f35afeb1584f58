#pragma once

#include <QList>
#include <QString>

#include <functional>

class QWidget;

namespace sk {

// Every message the program shows goes through here, so that each box carries the
// application's name as its title and tests can read what was shown and answer it without
// a modal loop.
class MessageBox {
public:
    enum class Icon { None, Information, Critical, Exclamation, Question };
    enum class Buttons { Ok, YesNo };
    enum class Button { Ok, Yes, No };

    struct Shown {
        QString title;
        QString text;
        Icon icon = Icon::None;
        Buttons buttons = Buttons::Ok;
        Button defaultButton = Button::Ok;
    };

    static QString title();

    static Button show(const QString& text, Icon icon = Icon::None, Buttons buttons = Buttons::Ok,
                       Button defaultButton = Button::Ok, QWidget* parent = nullptr);

    // Test seam. In test mode nothing is drawn: the message is recorded, the hook (if any)
    // runs while the message is "on screen", and the next queued answer (else the default
    // button) is returned.
    static void setTestMode(bool on);
    static void queueAnswer(Button answer);
    static void setOnShow(std::function<void(const Shown&)> hook);
    static QList<Shown> shownMessages();
    static void clearShown();
};

} // namespace sk
