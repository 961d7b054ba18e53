#pragma once

#include <QColor>
#include <QStringList>

// The colour that marks an account: indigo for "tuta"; an iCloud account (its lower-cased
// address as `key`) by its position among the configured addresses, modulo six; an address
// not among them gets the first colour.
QColor accountColor(const QString &key, const QStringList &among);
