#pragma once

#include "model/NetworkWatch.h"

#include <functional>
#include <memory>

// Reachability readings the test hands in; the watch sees them on the test's thread.
class ManualPathSource final : public NetworkWatch::PathSource {
public:
    // Shared between the harness and the watch that owns the source.
    struct Feed {
        std::function<void(NetworkWatch::Path)> onPath;
    };

    explicit ManualPathSource(std::shared_ptr<Feed> feed) : m_feed(std::move(feed)) {}

    void start(std::function<void(NetworkWatch::Path)> onPath) override { m_feed->onPath = std::move(onPath); }

private:
    std::shared_ptr<Feed> m_feed;
};
