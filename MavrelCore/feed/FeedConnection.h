#pragma once

#include "async/Clock.h"
#include "feed/FeedRouter.h"

#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <chrono>
#include <memory>

// One accepted connection of the feed server, carrying exactly one request. It is driven on its
// socket descriptor with non-blocking reads and writes, because QTcpSocket gives up a connection
// as soon as the peer ends its sending side, and a client that sends its request and then
// half-closes must still get its answer. Lives on the server's thread and deletes itself when
// the connection ends.
class FeedConnection : public QObject {
    Q_OBJECT
public:
    // How long the peer may take, so a silent peer cannot hold a connection for ever. The wait
    // for the provider in between is not limited.
    struct Limits {
        std::chrono::milliseconds request{30000};  // from accepting to a whole request
        std::chrono::milliseconds response{30000}; // from a ready answer to the peer's close
    };

    static constexpr qsizetype maxReceive = 65536;   // bytes per read
    static constexpr qsizetype maxGathered = 131072; // beyond this without a request: cut off

    FeedConnection(qintptr descriptor, FeedRouter router, Limits limits, QObject *parent);
    ~FeedConnection() override; // closes the socket

private:
    enum class Phase { Receiving, Answering, Sending, Draining, Closed };

    void readable();
    void receive();
    void startAnswer(HTTPRequest request);
    static QCoro::Task<> respond(FeedRouter router, HTTPRequest request, QPointer<FeedConnection> connection);
    void send(QByteArray response);
    void writeRest();
    void discardInput();
    void end();

    int m_descriptor;
    FeedRouter m_router;
    Limits m_limits;
    Phase m_phase = Phase::Receiving;
    QByteArray m_received;
    QByteArray m_unsent;
    qsizetype m_sent = 0;
    QSocketNotifier m_readNotifier;
    QSocketNotifier m_writeNotifier;
    std::unique_ptr<Clock::Alarm> m_deadline;
};
