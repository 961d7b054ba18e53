#include "tuta/WeakHandler.h"

#include "tuta/TutaBridge.h"

WeakHandler::WeakHandler(TutaBridge *bridge) : m_bridge(bridge)
{
}

void WeakHandler::postMessage(const QString &json)
{
    if (m_bridge)
        m_bridge->receive(json);
}

void WeakHandler::reply(const QString &json)
{
    if (m_bridge)
        m_bridge->settle(json);
}

void WeakHandler::hello(const QString &token)
{
    if (m_bridge)
        m_bridge->documentOpened(token);
}
