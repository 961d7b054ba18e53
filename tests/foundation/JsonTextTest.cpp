#include "support/Json.h"

#include <bit>
#include <gtest/gtest.h>
#include <limits>

namespace {

template<typename T>
QByteArray straight(const T &value)
{
    QByteArray text;
    Json::appendCompact(text, value);
    return text;
}

TEST(Json, StraightTextOfStringsIsQtsCompactForm)
{
    QString controls;
    for (char16_t c = 0; c < 0x20; ++c)
        controls += QChar(c);
    const QList<QString> strings{
        QString(),
        controls,
        QStringLiteral("\"quoted\" back\\slash / \x7f"),
        QStringLiteral("é ü ß 中文 \u2028"),
        QStringLiteral("emoji 😀 and 𝄞"),
        QString(QChar(0xd83d)) + QStringLiteral("lone high"),
        QStringLiteral("lone low") + QChar(0xde00),
        QString(QChar(0xde00)) + QChar(0xd83d), // a pair the wrong way round
    };
    for (const QString &string : strings) {
        EXPECT_EQ(straight(string), Json::compact(QJsonValue(string))) << string.toStdString();
        EXPECT_EQ(Json::parse("[" + straight(string) + "]")->toArray().at(0).toString(), string) << string.toStdString();
    }
}

TEST(Json, StraightTextOfNumbersReadsBackExactly)
{
    const QList<double> doubles{0.0, 0.1, 1.0 / 3, -2.5, 700000000.25, 1e21, 1e-7, 5e-324, std::numeric_limits<double>::max(),
                                9007199254740992.0, 18446744073709551616.0, -123456789012.0};
    for (double number : doubles) {
        EXPECT_EQ(straight(number), Json::compact(QJsonValue(number))) << number;
        const auto back = Json::readNumber(Json::parse("[" + straight(number) + "]")->toArray().at(0));
        ASSERT_TRUE(back);
        EXPECT_EQ(std::bit_cast<quint64>(*back), std::bit_cast<quint64>(number)) << number;
    }
    EXPECT_EQ(straight(std::numeric_limits<double>::quiet_NaN()), "null");
    for (qint64 integer : {qint64(0), qint64(-1), qint64(9007199254740993), std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()}) {
        EXPECT_EQ(straight(integer), Json::compact(QJsonValue(integer)));
        EXPECT_EQ(Json::readInteger(Json::parse("[" + straight(integer) + "]")->toArray().at(0)), integer);
    }
}

// A value type with both forms, nesting lists and another type.
struct Sample {
    QString name;
    QStringList tags;
    std::optional<QUrl> link;
    QList<Date> dates;
    std::optional<qint64> count;

    template<typename Writer>
    Writer written() const
    {
        Writer writer;
        writer.set(QStringLiteral("name"), name).set(QStringLiteral("tags"), tags).set(QStringLiteral("link"), link);
        writer.setList(QStringLiteral("dates"), dates).set(QStringLiteral("count"), count).set(QStringLiteral("flag"), true);
        return writer;
    }
    QJsonValue toJson() const { return written<Json::Writer>().object(); }
    QByteArray toJsonText() const { return written<Json::TextWriter>().text(); }
};

struct Outer {
    QList<Sample> samples;
    QJsonValue toJson() const { return Json::Writer().setList(QStringLiteral("samples"), samples).object(); }
};

TEST(Json, TextWriterWritesTheSameMembersAsWriter)
{
    const QList<Outer> values{
        {},
        {{{QStringLiteral("a\tb"), {}, std::nullopt, {}, std::nullopt}}},
        {{{QStringLiteral("één"), {QStringLiteral("x"), QStringLiteral("\"y\"")}, QUrl(QStringLiteral("https://example.org/a b")),
           {Date{700000000.25}, Date{-1.5}}, qint64(1) << 60},
          {}}},
    };
    for (const Outer &value : values) {
        const QByteArray text = Json::TextWriter().setList(QStringLiteral("samples"), value.samples).text();
        EXPECT_EQ(Json::parse(text), QJsonValue(value.toJson())) << text.toStdString();
        EXPECT_EQ(Json::parse(straight(value.samples)), QJsonValue(Json::writeList(value.samples)));
    }
    EXPECT_EQ(Json::TextWriter().text(), "{}");
    EXPECT_EQ(Json::TextWriter().setText(QStringLiteral("k"), "[1]").set(QStringLiteral("e"), QString()).text(), R"({"k":[1],"e":""})");
}

} // namespace
