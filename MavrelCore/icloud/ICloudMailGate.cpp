// The account's kept connection and the gate that admits its IMAP work one operation at a time.
#include "icloud/ICloudMail.h"

#include <QCoreApplication>

namespace {

IMAPClient::Failure notConnected()
{
    return IMAPClient::Failure(QStringLiteral("niet verbonden"));
}

} // namespace

// Takes the gate when it is free, else queues behind the earlier callers. A queued caller is
// handed the gate by release() and never tests it again, so nobody overtakes.
class ICloudMail::Admission {
public:
    explicit Admission(ICloudMail &mail) : m_mail(mail) {}

    bool await_ready()
    {
        if (m_mail.m_busy)
            return false;
        m_mail.m_busy = true;
        return true;
    }
    void await_suspend(std::coroutine_handle<> waiter) { m_mail.m_waiting.push_back(waiter); }
    void await_resume() const {}

private:
    ICloudMail &m_mail;
};

// Releases the gate exactly once, on every way out of an admitted operation.
class ICloudMail::GateHold {
public:
    explicit GateHold(ICloudMail &mail) : m_mail(mail) {}
    ~GateHold() { m_mail.release(); }
    GateHold(const GateHold &) = delete;
    GateHold &operator=(const GateHold &) = delete;

private:
    ICloudMail &m_mail;
};

ICloudMail::ICloudMail(QString user, QString password, ICloudServer server)
    : ICloudMail(std::move(user), std::move(password), std::move(server), Timings())
{
}

ICloudMail::ICloudMail(QString user, QString password, ICloudServer server, Timings timings)
    : m_user(std::move(user)), m_password(std::move(password)), m_server(std::move(server)), m_timings(std::move(timings))
{
}

QCoro::Task<> ICloudMail::verify()
{
    const auto keep = weak_from_this().lock();
    co_await client(m_generation);
}

QCoro::Task<> ICloudMail::close()
{
    const auto keep = weak_from_this().lock();
    ++m_generation;
    m_selected.reset();
    const auto kept = std::exchange(m_client, nullptr);
    if (!kept)
        co_return;
    // An admitted operation may be writing into this connection right now: a LOGOUT would
    // interleave with its command, so its connection is cut instead.
    if (m_busy)
        kept->disconnect();
    else
        co_await kept->logout();
}

std::unique_ptr<ICloudWatcher> ICloudMail::makeWatcher() const
{
    ICloudWatcher::Options options = m_timings.watcher;
    options.caCertificates = m_server.caCertificates;
    return std::make_unique<ICloudWatcher>(m_user, m_password, m_server.imapHost, m_server.imapPort, true, options);
}

QCoro::Task<std::shared_ptr<IMAPClient>> ICloudMail::client(quint64 generation)
{
    if (m_client)
        co_return std::shared_ptr<IMAPClient>(m_client);
    const auto fresh = m_server.imapClient();
    try {
        co_await fresh->connect();
        co_await fresh->login(m_user, m_password);
    } catch (...) {
        fresh->disconnect();
        throw;
    }
    if (generation != m_generation) { // closed while we logged in
        fresh->disconnect();
        throw notConnected();
    }
    if (m_client) { // verify() connected meanwhile: keep one connection
        fresh->disconnect();
        co_return std::shared_ptr<IMAPClient>(m_client);
    }
    m_client = fresh;
    m_selected.reset();
    co_return fresh;
}

QCoro::Task<> ICloudMail::run(Operation operation)
{
    const auto keep = weak_from_this().lock();
    const quint64 generation = m_generation;
    co_await Admission(*this);
    const GateHold hold(*this);
    for (int attempt = 1;; ++attempt) {
        if (generation != m_generation)
            throw notConnected();
        std::shared_ptr<IMAPClient> used;
        std::exception_ptr failure;
        try {
            used = co_await client(generation);
            co_await operation(*used);
            co_return;
        } catch (const IMAPClient::Failure &refusal) {
            if (refusal.fromServer)
                throw;
            failure = std::current_exception();
        } catch (...) {
            failure = std::current_exception();
        }
        if (generation != m_generation)
            throw notConnected();
        if (attempt == 2)
            std::rethrow_exception(failure);
        if (used && used == m_client) {
            m_client.reset();
            m_selected.reset();
            co_await used->logout();
        }
    }
}

void ICloudMail::release()
{
    if (m_waiting.empty()) {
        m_busy = false;
        return;
    }
    // The gate passes straight to the oldest waiter; it runs from the event loop, not inside
    // the code of the operation that is just ending.
    const auto next = m_waiting.front();
    m_waiting.pop_front();
    QMetaObject::invokeMethod(QCoreApplication::instance(), [next] { next.resume(); }, Qt::QueuedConnection);
}
