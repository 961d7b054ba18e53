#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <mutex>

// Whether the machine is online and whether its connection is limited (metered). Reports each
// change between online and offline through one callback; a change of `limited` alone is only
// visible through isLimited().
class NetworkWatch {
public:
    // One reachability reading.
    struct Path {
        bool satisfied = true;
        bool expensive = false;
    };

    // Where readings come from; the default one follows QNetworkInformation.
    class PathSource {
    public:
        virtual ~PathSource() = default;
        // Delivers every later reading to `onPath`, on any thread.
        virtual void start(std::function<void(Path)> onPath) = 0;
    };

    explicit NetworkWatch(std::unique_ptr<PathSource> source = {});
    ~NetworkWatch();

    // `onChange` gets the new online state, on the source's thread. Call once.
    void start(std::function<void(bool online)> onChange);

    bool isOnline() const;
    bool isLimited() const;

    static std::unique_ptr<PathSource> systemSource();

private:
    void update(Path path);

    std::unique_ptr<PathSource> m_source;
    std::function<void(bool)> m_onChange;
    mutable std::mutex m_mutex;
    bool m_online = true;
    bool m_limited = false;
};
