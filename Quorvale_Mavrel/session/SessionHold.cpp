#include "Session.h"

void Session::commitHeldAction()
{
    if (!m_held)
        return;
    const HeldAction held = *m_held;
    setHeld(std::nullopt);
    if (held.timer)
        held.timer->cancel();
    if (held.send)
        held.send();
}

bool Session::canUndoSend() const
{
    return (m_undoable || m_pendingICloudSend) && !m_compose;
}
