#include "model/NetworkWatch.h"

#include <QNetworkInformation>

namespace {

// Online unless the backend says Disconnected or Local (Unknown counts as online); limited is
// metered. Without a loadable backend nothing is ever reported.
class NetworkInformationSource final : public NetworkWatch::PathSource {
public:
    void start(std::function<void(NetworkWatch::Path)> onPath) override
    {
        if (!QNetworkInformation::loadDefaultBackend())
            return;
        QNetworkInformation *info = QNetworkInformation::instance();
        auto report = [info, onPath] {
            const auto reachability = info->reachability();
            const bool satisfied = reachability != QNetworkInformation::Reachability::Disconnected
                && reachability != QNetworkInformation::Reachability::Local;
            onPath({satisfied, info->isMetered()});
        };
        QObject::connect(info, &QNetworkInformation::reachabilityChanged, &m_context, report);
        QObject::connect(info, &QNetworkInformation::isMeteredChanged, &m_context, report);
        report();
    }

private:
    QObject m_context; // ends the connections with the source
};

} // namespace

NetworkWatch::NetworkWatch(std::unique_ptr<PathSource> source) : m_source(source ? std::move(source) : systemSource()) {}

NetworkWatch::~NetworkWatch() = default;

std::unique_ptr<NetworkWatch::PathSource> NetworkWatch::systemSource()
{
    return std::make_unique<NetworkInformationSource>();
}

void NetworkWatch::start(std::function<void(bool online)> onChange)
{
    m_onChange = std::move(onChange);
    m_source->start([this](Path path) { update(path); });
}

bool NetworkWatch::isOnline() const
{
    std::lock_guard lock(m_mutex);
    return m_online;
}

bool NetworkWatch::isLimited() const
{
    std::lock_guard lock(m_mutex);
    return m_limited;
}

void NetworkWatch::update(Path path)
{
    bool changed;
    {
        std::lock_guard lock(m_mutex);
        changed = path.satisfied != m_online;
        m_online = path.satisfied;
        m_limited = path.expensive;
    }
    if (changed && m_onChange)
        m_onChange(path.satisfied);
}
