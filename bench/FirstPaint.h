#pragma once

// How a start is timed, the same for the program and for the bare window it is compared
// with: the parent reads the clock just before the spawn, the child at the first paint of
// each window it waits for, and prints "SHOWN <notice> <answered> <main>".

#include <QEvent>
#include <QWidget>

#include <ctime>
#include <functional>
#include <utility>
#include <vector>

namespace bench {

// CLOCK_MONOTONIC in nanoseconds: one clock for the parent and the child.
inline long long monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

// Installed on the application: notes the first paint of a window of each watched class
// and reacts to it once.
class FirstPaint : public QObject {
public:
    void watch(const char* className, std::function<void(QWidget*)> react)
    {
        m_watched.push_back({className, std::move(react), 0});
    }

    // When a window of the class was first painted; 0 when it never was.
    long long at(const char* className) const
    {
        for (const Watched& w : m_watched) {
            if (qstrcmp(w.className, className) == 0)
                return w.at;
        }
        return 0;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            QWidget* top = static_cast<QWidget*>(watched)->window();
            for (Watched& w : m_watched) {
                if (!w.at && top->inherits(w.className)) {
                    w.at = monotonicNs();
                    w.react(top);
                    break;
                }
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    struct Watched {
        const char* className;
        std::function<void(QWidget*)> react;
        long long at;
    };
    std::vector<Watched> m_watched;
};

} // namespace bench
