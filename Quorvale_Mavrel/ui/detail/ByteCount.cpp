#include "ui/detail/ByteCount.h"

#include <QLocale>
#include <array>

namespace ByteCount {

QString file(qint64 bytes)
{
    if (bytes == 0)
        return QStringLiteral("Nul KB");
    if (bytes == 1)
        return QStringLiteral("1 byte");
    const QLocale dutch(QLocale::Dutch, QLocale::Netherlands);
    if (bytes < 1000 && bytes > -1000)
        return dutch.toString(bytes) + QStringLiteral(" bytes");
    // KB whole, MB with one decimal, larger units with two; a trailing zero is dropped.
    static const std::array<std::pair<const char *, int>, 6> units{
        {{"KB", 0}, {"MB", 1}, {"GB", 2}, {"TB", 2}, {"PB", 2}, {"EB", 2}}};
    double value = double(bytes) / 1000.0;
    std::size_t unit = 0;
    while (unit + 1 < units.size() && (value >= 999.5 || value <= -999.5)) {
        value /= 1000.0;
        ++unit;
    }
    const int decimals = units.at(unit).second;
    QString number = dutch.toString(value, 'f', decimals);
    if (decimals > 0) {
        while (number.endsWith(QLatin1Char('0')))
            number.chop(1);
        if (number.endsWith(dutch.decimalPoint()))
            number.chop(dutch.decimalPoint().size());
    }
    return number + QLatin1Char(' ') + QLatin1String(units.at(unit).first);
}

} // namespace ByteCount
