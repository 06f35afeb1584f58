#include "app/frmMutex.h"

#include "platform/MessageBox.h"

frmMutex::frmMutex(QObject* parent) : QObject(parent), m_marker(QString::fromLatin1(kMarkerName))
{
    setObjectName(QStringLiteral("frmMutex"));
}

frmMutex::~frmMutex()
{
    if (m_mutexHandle != 0)
        m_marker.close();
    m_mutexHandle = 0;
}

bool frmMutex::IsAlreadyRunning()
{
    try {
        const auto result = m_marker.create();
        // A second copy also holds a valid handle to the existing marker.
        m_mutexHandle = m_marker.handle() >= 0 ? m_marker.handle() : 0;
        return result == sk::SingleInstanceMarker::Result::AlreadyExists;
    } catch (...) {
        return false;
    }
}

bool frmMutex::initialize()
{
    if (!IsAlreadyRunning())
        return true;
    sk::MessageBox::show(QStringLiteral("Stallkeeper is already running."),
                         sk::MessageBox::Icon::Exclamation);
    // Refused: only this copy's own handle is dropped.
    m_marker.close();
    m_mutexHandle = 0;
    return false;
}
