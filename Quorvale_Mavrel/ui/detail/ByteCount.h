#pragma once

#include <QString>

// A file size as a person reads it in a file list: powers of 1000, Dutch decimals
// ("999 bytes", "12 KB", "1,2 MB"), zero spelled out ("Nul KB").
namespace ByteCount {

QString file(qint64 bytes);

} // namespace ByteCount
