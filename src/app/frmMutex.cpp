#include "app/frmMutex.h"

#include "platform/MessageBox.h"

frmMutex::frmMutex(QObject* parent) : QObject(parent), m_marker(QString::fromLatin1(kMarkerName))
{
    setObjectName(QStringLiteral("frmMutex"));
}

bool frmMutex::IsAlreadyRunning()
{
    // A second copy also holds a valid handle to the existing marker.
    return m_marker.create() == sk::SingleInstanceMarker::Result::AlreadyExists;
}

bool frmMutex::initialize()
{
    if (!IsAlreadyRunning())
        return true;
    sk::MessageBox::show(QStringLiteral("Stallkeeper is already running."),
                         sk::MessageBox::Icon::Exclamation);
    // Refused: only this copy's own handle is dropped.
    m_marker.close();
    return false;
}
