#pragma once

#include <QString>
#include <memory>

// Named timing intervals for profiling. Linux has no system facility for them, so an interval
// is written to the "timing" category at debug level, and ending one twice is reported there.
class SignpostInterval {
public:
    static SignpostInterval begin(const char *name);
    void end() const;

private:
    struct State;
    std::shared_ptr<State> m_state; // copies share the open interval
};
