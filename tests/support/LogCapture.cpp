#include "support/LogCapture.h"

#include <QLoggingCategory>
#include <mutex>

namespace {

std::mutex mutex;
QList<LogCapture::Line> captured;

void record(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    std::lock_guard lock(mutex);
    captured.append({type, QString::fromUtf8(context.category ? context.category : ""), text});
}

} // namespace

LogCapture::LogCapture()
{
    {
        std::lock_guard lock(mutex);
        captured.clear();
    }
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
    m_previous = qInstallMessageHandler(record);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(m_previous);
    QLoggingCategory::setFilterRules(QString());
}

QList<LogCapture::Line> LogCapture::lines() const
{
    std::lock_guard lock(mutex);
    return captured;
}

bool LogCapture::contains(const QString &category, const QString &text) const
{
    std::lock_guard lock(mutex);
    for (const Line &line : captured) {
        if (line.category == category && line.text == text)
            return true;
    }
    return false;
}
