#pragma once

#include <QCoroSignal>
#include <QCoroTask>
#include <QObject>

// Something a task waits for on the gate's thread until the test opens it.
class Gate : public QObject {
    Q_OBJECT
public:
    QCoro::Task<> wait()
    {
        if (m_open)
            co_return;
        auto opening = qCoro(this, &Gate::opened);
        co_await opening;
    }

    void open()
    {
        m_open = true;
        emit opened();
    }

signals:
    void opened();

private:
    bool m_open = false;
};
