#include "support/Text.h"

#include <QTextBoundaryFinder>
#include <algorithm>

namespace Text {

qsizetype graphemeCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

QString graphemePrefix(const QString &text, qsizetype count)
{
    if (count <= 0)
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (qsizetype seen = 0; seen < count; ++seen) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            return text;
        end = next;
    }
    return text.left(end);
}

QString firstGrapheme(const QString &text)
{
    return graphemePrefix(text, 1);
}

QString upper(const QString &text)
{
    return text.toUpper(); // QString applies the full special casing tables
}

QString lower(const QString &text)
{
    // Addresses are nearly always ASCII, where only A to Z change: no case tables needed, and
    // no copy at all when nothing changes. The address book lower-cases thousands at a time.
    bool hasUpper = false;
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return text.toLower();
        hasUpper = hasUpper || (c >= u'A' && c <= u'Z');
    }
    if (!hasUpper)
        return text;
    QString lowered(text.size(), Qt::Uninitialized);
    std::transform(text.cbegin(), text.cend(), lowered.begin(), [](QChar c) { return c >= u'A' && c <= u'Z' ? QChar(c.unicode() + 0x20) : c; });
    return lowered;
}

bool isHorizontalSpace(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

QStringView trimmedSpaces(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isHorizontalSpace(text[begin]))
        ++begin;
    while (end > begin && isHorizontalSpace(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

} // namespace Text
