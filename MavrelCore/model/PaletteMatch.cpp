#include "model/PaletteMatch.h"

#include "support/Text.h"

#include <QVarLengthArray>

namespace PaletteMatch {

namespace {

bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// Characters as a reader counts them; for ASCII only a CR LF pair is one character of two units.
qsizetype characterCount(const QString &text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].unicode() >= 0x80)
            return Text::graphemeCount(text);
        if (!(text[i] == QLatin1Char('\n') && i > 0 && text[i - 1] == QLatin1Char('\r')))
            ++count;
    }
    return count;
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

bool isWordOnly(QStringView word)
{
    for (qsizetype i = 0; i < word.size(); ++i) {
        if (!isWordCharacter(word, i))
            return false;
    }
    return true;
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

// One scan over the word's occurrences decides the first three rules: the title begins with it
// (100), a title word begins with it (60), the title contains it (30). Title words are split at
// every character that is neither a letter nor a number, so only such a word can begin one.
std::optional<int> points(QStringView title, QStringView word)
{
    qsizetype at = title.indexOf(word);
    if (at == 0)
        return 100;
    if (at > 0) {
        if (isWordOnly(word)) {
            for (; at >= 0; at = title.indexOf(word, at + 1)) {
                if (!isWordCharacter(title, at - 1))
                    return 60;
            }
        }
        return 30;
    }
    if (occursInOrder(title, word))
        return 10;
    return std::nullopt;
}

QVarLengthArray<QStringView, 8> whiteSpaceSeparated(QStringView text)
{
    QVarLengthArray<QStringView, 8> words;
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
    QString lowered(text.size(), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(lowered.data());
    bool ascii = true;
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit >= 0x80) {
            ascii = false;
            break;
        }
        *out++ = unit >= u'A' && unit <= u'Z' ? char16_t(unit + 0x20) : unit;
    }
    if (ascii)
        return lowered;
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString bare;
    bare.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            bare += c;
    }
    bare = bare.toCaseFolded();
    return isAscii(bare) ? bare : bare.normalized(QString::NormalizationForm_C);
}

std::optional<int> score(const QString &query, const QString &title)
{
    const QString foldedQuery = folded(query);
    const auto words = whiteSpaceSeparated(foldedQuery);
    if (words.isEmpty())
        return 0;
    const QString foldedTitle = folded(title);
    int total = 0;
    for (const QStringView word : words) {
        const auto earned = points(foldedTitle, word);
        if (!earned)
            return std::nullopt;
        total += *earned;
    }
    return total * 100 - int(std::min<qsizetype>(characterCount(foldedTitle), 99));
}

} // namespace PaletteMatch
