#include "feed/FeedServer.h"

#include "feed/FeedListener.h"
#include "support/Files.h"
#include "support/Json.h"
#include "support/NetworkError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

FeedServer::FeedServer(std::shared_ptr<FeedProvider> provider, std::optional<QString> endpointFile, Limits limits)
    : m_token(FeedEndpoint::newToken())
    , m_router(m_token, std::move(provider))
    , m_endpointFile(std::move(endpointFile))
    , m_limits(limits)
{
    m_thread.setObjectName(QStringLiteral(MAVREL_BUNDLE_ID ".feedserver"));
}

FeedServer::~FeedServer()
{
    stop();
    // The server's thread never blocks on another thread, so it ends at once, even while
    // requests wait for the GUI thread.
    m_thread.quit();
    m_thread.wait();
}

void FeedServer::start()
{
    if (m_listener)
        return;
    auto listener = std::make_unique<FeedListener>(m_router, m_limits);
    if (!listener->listen(QHostAddress::LocalHost, 0))
        throw NetworkError::fromSocket(listener->serverError());
    const quint16 port = listener->serverPort();

    m_listener = listener.release();
    m_listener->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_listener, &QObject::deleteLater);
    m_thread.start();
    writeEndpoint(port);
}

void FeedServer::stop()
{
    if (m_stopped)
        return;
    m_stopped = true;
    if (m_listener) {
        m_listener->refuseNewConnections();
        QMetaObject::invokeMethod(m_listener, &QTcpServer::close, Qt::QueuedConnection);
    }
    if (m_endpointFile)
        QFile::remove(*m_endpointFile);
}

void FeedServer::writeEndpoint(quint16 port) const
{
    if (!m_endpointFile)
        return;
    // A group folder we create is the owner's alone, so nobody else can reach the file even
    // while it is being written.
    const QString folder = QFileInfo(*m_endpointFile).absolutePath();
    if (QDir().mkpath(QFileInfo(folder).absolutePath()))
        QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    try {
        Files::writeAtomically(*m_endpointFile, Json::compact(FeedEndpoint::Info{port, m_token}.toJson()));
    } catch (const Files::Error &) {
        // The server runs on without a published endpoint; nothing half-written is left behind.
    }
}
