#include "model/Initials.h"

#include "support/Text.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTextBoundaryFinder>

namespace Initials {
namespace {

const QStringList particles = {
    QStringLiteral("de"), QStringLiteral("van"), QStringLiteral("der"), QStringLiteral("den"), QStringLiteral("het"),
    QStringLiteral("ter"), QStringLiteral("ten"), QStringLiteral("la"), QStringLiteral("le"), QStringLiteral("von"),
    QStringLiteral("da"), QStringLiteral("di"), QStringLiteral("du"),
};

char32_t codePointAt(const QString &text, qsizetype index)
{
    const QChar c = text.at(index);
    if (c.isHighSurrogate() && index + 1 < text.size() && text.at(index + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(c, text.at(index + 1));
    return c.unicode();
}

// Punctuation trimmed from both ends, by code point.
QString trimPunctuation(const QString &word)
{
    const QList<uint> codePoints = word.toUcs4();
    qsizetype begin = 0, end = codePoints.size();
    while (begin < end && QChar::isPunct(codePoints[begin]))
        ++begin;
    while (end > begin && QChar::isPunct(codePoints[end - 1]))
        --end;
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(codePoints.constData()) + begin, end - begin);
}

// The first grapheme cluster that starts with a letter, or an empty text.
QString firstLetter(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end > 0; end = finder.toNextBoundary()) {
        if (QChar::isLetter(codePointAt(text, start)))
            return text.mid(start, end - start);
        start = end;
    }
    return {};
}

} // namespace

QString of(const QString &name, const QString &address)
{
    QStringList letters;
    for (const QString &piece : name.split(QRegularExpression(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption), Qt::SkipEmptyParts)) {
        const QString word = trimPunctuation(piece);
        if (word.isEmpty() || word.contains(QLatin1Char('@')) || particles.contains(word))
            continue;
        const QString letter = firstLetter(word);
        if (!letter.isEmpty())
            letters.append(letter);
    }
    if (letters.size() >= 2)
        return Text::upper(letters.first() + letters.last());
    if (letters.size() == 1)
        return Text::upper(letters.first());
    const QString fromAddress = firstLetter(address);
    return fromAddress.isEmpty() ? QStringLiteral("?") : Text::upper(fromAddress);
}

quint32 colorIndex(const QString &key, quint32 count)
{
    Q_ASSERT(count >= 1);
    if (count == 0)
        return 0;
    quint32 hash = 2166136261u;
    for (const char byte : Text::lower(key).toUtf8()) {
        hash ^= quint32(uchar(byte));
        hash *= 16777619u;
    }
    return hash % count;
}

} // namespace Initials
