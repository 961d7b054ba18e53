#include "support/NaturalOrder.h"

#include <QCollator>
#include <QLocale>

namespace NaturalOrder {
namespace {

QLocale collationLocale()
{
    QLocale locale;
    if (locale.language() == QLocale::C || locale.name() == QLatin1String("C"))
        locale = QLocale(QLocale::Dutch, QLocale::Netherlands);
    return locale;
}

QCollator makeCollator(const QLocale &locale)
{
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

} // namespace

int compare(const QString &a, const QString &b)
{
    // A collator is not safe to share between threads; each thread keeps its own, made anew
    // when the default locale changes.
    thread_local QLocale locale = collationLocale();
    thread_local QCollator collator = makeCollator(locale);
    if (const QLocale current = collationLocale(); current != locale) {
        locale = current;
        collator = makeCollator(locale);
    }
    return collator.compare(a, b);
}

} // namespace NaturalOrder
