#include "Session.h"

bool Session::canReply() const
{
    return false;
}


bool Session::canActOnSelectedMail() const
{
    return false;
}



void Session::newCompose()
{
}

void Session::startCompose(Compose::Kind)
{
}






QCoro::Task<> Session::makeThingsTask()
{
    co_return;
}

QCoro::Task<> Session::copyLink()
{
    co_return;
}

void Session::unsubscribe()
{
}

QCoro::Task<> Session::unsubscribeConfirmed()
{
    co_return;
}


QCoro::Task<> Session::undoSend()
{
    co_return;
}

std::optional<Session::Task> Session::submitPendingICloudSend()
{
    if (!m_pendingICloudSend)
        return std::nullopt;
    return m_pendingICloudSend->task;
}
