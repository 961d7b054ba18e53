#pragma once

#include <QString>
#include <optional>

// The number shown on the application's launcher icon.
class Badge {
public:
    virtual ~Badge() = default;

    // A decimal number, or no label at all.
    virtual void setLabel(const std::optional<QString> &label) = 0;
};
