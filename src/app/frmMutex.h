#pragma once

#include "platform/SingleInstance.h"

#include <QObject>

// The hidden start-up form: refuses a second copy of the program, otherwise stays behind
// holding the single-instance marker until the process ends.
class frmMutex : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kMarkerName = "MutexTest.frmMutex";

    explicit frmMutex(QObject* parent = nullptr);

    // True when another copy is running. Any failure to create the marker counts as
    // "no other copy", so the program starts normally.
    bool IsAlreadyRunning();

    // Runs the check; when another copy runs, tells the operator and returns false.
    bool initialize();

    // This copy's handle to the marker, 0 when it holds none.
    int mutexHandle() const { return m_marker.handle() >= 0 ? m_marker.handle() : 0; }

private:
    sk::SingleInstanceMarker m_marker; // its destructor closes this copy's handle
};
