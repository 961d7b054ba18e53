#pragma once

#include <QString>

// A set of keys stored as one text: the keys sorted, one per line. Empty lines read as nothing.

// Whether `key` is one of the stored text's lines (case-sensitive).
bool stringSetContains(const QString &key, const QString &stored);
// The stored text with `key` inserted or removed: the keys without duplicates, sorted by plain
// string order, joined with line feeds ("" for none).
QString stringSetToggling(const QString &key, const QString &stored, bool insert);
