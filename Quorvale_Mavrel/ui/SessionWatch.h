#pragma once

#include <QObject>

// Tells its listeners once per turn of the event loop that some observed property of an object
// changed, however many changed: titles and enabled states are re-evaluated together, after the
// session has finished its step, and never more often than the window can show.
class SessionWatch : public QObject {
    Q_OBJECT

public:
    // Watches every property of `observed` that has a change signal.
    explicit SessionWatch(QObject *observed, QObject *parent = nullptr);

signals:
    void changed();

private slots:
    void poke();

private:
    bool m_scheduled = false;
};
