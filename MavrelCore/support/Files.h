#pragma once

#include "support/DescribedError.h"

#include <QByteArray>
#include <QString>

namespace Files {

class Error : public DescribedError {
public:
    using DescribedError::DescribedError;
};

enum class Access { Private, Shared };

// Writes the file through a temporary beside it and renames it into place, so a reader never
// sees half a file. A private file is created readable and writable by its owner only (0600)
// before any byte is written. Creates missing parent folders. Throws Files::Error.
void writeAtomically(const QString &path, const QByteArray &data, Access access = Access::Private);

} // namespace Files
