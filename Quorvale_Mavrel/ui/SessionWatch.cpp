#include "ui/SessionWatch.h"

#include <QMetaProperty>
#include <QTimer>

SessionWatch::SessionWatch(QObject *observed, QObject *parent) : QObject(parent)
{
    const QMetaObject *meta = observed->metaObject();
    const QMetaMethod poke = metaObject()->method(metaObject()->indexOfSlot("poke()"));
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (property.hasNotifySignal())
            connect(observed, property.notifySignal(), this, poke);
    }
}

void SessionWatch::poke()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_scheduled = false;
        emit changed();
    });
}
