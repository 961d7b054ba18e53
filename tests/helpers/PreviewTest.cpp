#include "QtPrinters.h"
#include "model/Preview.h"

#include <gtest/gtest.h>

namespace {

TEST(PreviewStrippingTags, RemovesElementsTagsAndDecodesReferences)
{
    const std::pair<const char *, const char *> cases[] = {
        {"<p>Hallo</p>", " Hallo "},
        {"a<STYLE type=\"text/css\">p { color: red }</STYLE>b", "a b"},
        {"<head><title>x</title></head>tekst", " tekst"},
        {"a<script>if (a < b) x()</script>b<script>y</script>c", "a b c"},
        {"3 < 4 en 5 > 2", "3   2"},
        {"begin <nooit gesloten", "begin  "},
        {"&AMP; &amp;lt; &lt;b&gt; &nbsp;x&quot;&#39;", "& &lt; <b>  x\"'"},
        {"zero&zwnj;width&#8203;!", "zerowidth!"},
        {"&unknown; & &amp", "&unknown; & &amp"},
        {"regel 1\n\n  regel 2", "regel 1\n\n  regel 2"},
    };
    for (const auto &[html, text] : cases)
        EXPECT_EQ(Preview::strippingTags(QString::fromUtf8(html)), QString::fromUtf8(text)) << html;
}

TEST(PreviewClean, MakesOneShortLine)
{
    const std::pair<const char *, const char *> cases[] = {
        {"Hoi Anna,\n> Wat vind je?\nGroeten, Bob", "Hoi Anna, Groeten, Bob"},
        {"  \t> ook gequote\r\nwel\r\n\r\n", "wel"},
        {"a\u000Bb\u000Cc\u0085d\u2028e\u2029f\rg", "a b c d e f g"},
        {"\u200B\u200C \u200D\u034F\u00AD\uFEFF  ", ""},
        {"", ""},
        {"veel    \t  ruimte\u00A0\u3000hier", "veel ruimte hier"},
        {"on\u00ADzicht\u200Bbaar", "onzichtbaar"},
        {"\u200B> geen quote, want het begint niet met >", "> geen quote, want het begint niet met >"},
    };
    for (const auto &[text, preview] : cases)
        EXPECT_EQ(Preview::clean(QString::fromUtf8(text)), QString::fromUtf8(preview)) << text;
}

TEST(PreviewClean, CutsAtMaxLengthGraphemeClusters)
{
    EXPECT_EQ(Preview::clean(QString(200, QLatin1Char('x'))), QString(160, QLatin1Char('x')));
    // Each "e" with its combining accent is one character of the preview.
    QString accented;
    for (int i = 0; i < 2000; ++i)
        accented += QStringLiteral("e\u0301");
    EXPECT_EQ(Preview::clean(accented), accented.left(320));
    // Emoji outside the BMP are never split between their surrogates.
    QString emoji;
    for (int i = 0; i < 1000; ++i)
        emoji += QStringLiteral("\U0001F600");
    EXPECT_EQ(Preview::clean(emoji), emoji.left(320));
    // A long text settles early but gives the same as its first lines alone.
    QString longText;
    for (int i = 0; i < 10000; ++i)
        longText += QStringLiteral("regel %1\n> quote\n").arg(i);
    const QString preview = Preview::clean(longText);
    EXPECT_EQ(preview.size(), Preview::maxLength);
    EXPECT_TRUE(preview.startsWith(QStringLiteral("regel 0 regel 1 regel 2")));
}

} // namespace

namespace {

IMAP::TextPart part(const char *encoding, std::optional<QString> charset = std::nullopt, bool html = false)
{
    return IMAP::TextPart{QStringLiteral("1"), html, QLatin1String(encoding), charset};
}

TEST(PreviewText, DecodesTheFirstBytesOfAPart)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        IMAP::TextPart part;
        const char *preview;
    };
    const Case cases[] = {
        {"base64 cut inside a group", "SGFsbG8g\r\nd2VyZWxk\r\nIQ", part("base64"), "Hallo wereld"},
        {"base64 with spaces", "SGFs bG8=", part("base64"), "Hallo"},
        {"base64 that does not decode", "SGF*bG8g", part("base64"), ""},
        {"quoted-printable", "Caf=C3=A9 au =\r\nlait", part("quoted-printable", QStringLiteral("utf-8")), "Caf\u00e9 au lait"},
        {"utf-8 cut inside a character", "Caf\xc3", part("7bit"), "Caf"},
        {"utf-8 cut inside an emoji", "ok \xf0\x9f\x98", part("8bit", QStringLiteral("UTF-8")), "ok"},
        {"utf-8 broken in the middle", "a\xff" "bcde", part("8bit"), "a\ufffd" "bcde"},
        {"latin-1", "Caf\xe9", part("8bit", QStringLiteral("iso-8859-1")), "Caf\u00e9"},
        {"html", "<style>p{}</style><p>Hoi</p>\r\n<p>&amp; dag</p>", part("7bit", std::nullopt, true), "Hoi & dag"},
        {"html in base64", "PGI+SG9pPC9iPg==", part("base64", QStringLiteral("utf-8"), true), "Hoi"},
        {"quoted reply", "Ja!\r\n> Kom je?\r\n", part("7bit"), "Ja!"},
        {"nothing", "", part("base64"), ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Preview::text(c.bytes, c.part), QString::fromUtf8(c.preview)) << c.name;
}

} // namespace
