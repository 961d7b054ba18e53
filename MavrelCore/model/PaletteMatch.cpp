#include "model/PaletteMatch.h"

#include "support/Text.h"

#include <QStringList>

namespace PaletteMatch {

namespace {

bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// Characters as a reader counts them; for ASCII only a CR LF pair is one character of two units.
qsizetype characterCount(const QString &text)
{
    if (!isAscii(text))
        return Text::graphemeCount(text);
    return text.size() - text.count(QLatin1StringView("\r\n"));
}

bool isWordCharacter(QStringView text, qsizetype index)
{
    const QChar c = text[index];
    if (c.isLowSurrogate() && index > 0 && text[index - 1].isHighSurrogate())
        return QChar::isLetterOrNumber(QChar::surrogateToUcs4(text[index - 1], c));
    if (c.isHighSurrogate() && index + 1 < text.size() && text[index + 1].isLowSurrogate())
        return QChar::isLetterOrNumber(QChar::surrogateToUcs4(c, text[index + 1]));
    return c.isLetterOrNumber();
}

// Whether the word begins one of the title's words, the title being split at every character
// that is neither a letter nor a number.
bool beginsTitleWord(QStringView title, QStringView word)
{
    for (qsizetype i = 0; i < word.size(); ++i) {
        if (!isWordCharacter(word, i))
            return false;
    }
    for (qsizetype at = title.indexOf(word); at >= 0; at = title.indexOf(word, at + 1)) {
        if (at == 0 || !isWordCharacter(title, at - 1))
            return true;
    }
    return false;
}

bool occursInOrder(QStringView title, QStringView word)
{
    qsizetype at = 0;
    for (const QChar c : word) {
        at = title.indexOf(c, at);
        if (at < 0)
            return false;
        ++at;
    }
    return true;
}

std::optional<int> points(QStringView title, QStringView word)
{
    if (title.startsWith(word))
        return 100;
    if (beginsTitleWord(title, word))
        return 60;
    if (title.contains(word))
        return 30;
    if (occursInOrder(title, word))
        return 10;
    return std::nullopt;
}

QStringList whiteSpaceSeparated(const QString &text)
{
    QStringList words;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i].isSpace()) {
            if (i > start)
                words.append(text.sliced(start, i - start));
            start = i + 1;
        }
    }
    return words;
}

} // namespace

QString folded(const QString &text)
{
    // Most titles and queries are plain ASCII: lower-casing is all the folding they need.
    if (isAscii(text)) {
        QString lowered = text;
        for (QChar &c : lowered) {
            if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                c = QChar(c.unicode() + 0x20);
        }
        return lowered;
    }
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString bare;
    bare.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            bare += c;
    }
    return bare.toCaseFolded().normalized(QString::NormalizationForm_C);
}

std::optional<int> score(const QString &query, const QString &title)
{
    const QStringList words = whiteSpaceSeparated(folded(query));
    if (words.isEmpty())
        return 0;
    const QString foldedTitle = folded(title);
    int total = 0;
    for (const QString &word : words) {
        const auto earned = points(foldedTitle, word);
        if (!earned)
            return std::nullopt;
        total += *earned;
    }
    return total * 100 - int(std::min<qsizetype>(characterCount(foldedTitle), 99));
}

} // namespace PaletteMatch
