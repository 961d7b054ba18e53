#pragma once

#include <QList>
#include <QString>
#include <QtMessageHandler>

// Records the log lines written while it lives.
class LogCapture {
public:
    struct Line {
        QtMsgType type;
        QString category;
        QString text;
    };

    LogCapture();
    ~LogCapture();

    QList<Line> lines() const;
    bool contains(const QString &category, const QString &text) const;

private:
    QtMessageHandler m_previous;
};
