#include "support/Json.h"

#include <gtest/gtest.h>

namespace {

// parseSpread must accept exactly what parse accepts and give the same value.
TEST(Json, ParseSpreadAgreesWithParse)
{
    constexpr qsizetype acceptedCount = 7;
    const QList<QByteArray> documents{
        // accepted
        R"({})",
        R"( { } )",
        R"([1,2,{"a":{"b":1}}])",
        R"({"a":1,"b":"x","c":null,"d":true,"e":[1,{"x":[]}],"f":{},"g":{"k":[1,2],"l":"}]{[","m":-1.5e3}})",
        "{\"tab\" :\t{ \"in\" : [ \"\\\"quoted\\\\\" ] , \"n\":9007199254740993 }\r\n,\"z\":\"\\u00e9\\ud83d\\ude00\"}\n",
        R"({"dup":1,"dup":{"x":1},"o":{"d":1,"d":2}})",
        R"({"a\"}":{"b\\":"]"}})",
        // refused
        "",
        R"({)",
        R"({"a":1,})",
        R"({"a":1}x)",
        R"({"a" 1})",
        R"({"a":[1})",
        R"({"a":{"b":[1}]}})",
        R"({"a":{"b":1,}})",
        R"({"a":{"b":tru}})",
        R"({"a":"unterminated})",
        R"({"a":1 2})",
        R"({a:1})",
        R"({"a":{"b":1}"c":2})",
        R"({"a":{"b" "c"}})",
    };
    for (qsizetype i = 0; i < documents.size(); ++i) {
        EXPECT_EQ(Json::parse(documents[i]).has_value(), i < acceptedCount) << documents[i].toStdString();
        EXPECT_EQ(Json::parseSpread(documents[i]), Json::parse(documents[i])) << documents[i].toStdString();
    }
}

TEST(Json, TextWriterWritesWhatCompactWritesForTheSameObject)
{
    const QJsonArray list{1, QStringLiteral("é\n\"")};
    const QString mixedKey = QStringLiteral("Ä\u00011");
    const QByteArray text = Json::TextWriter()
                                .set(QStringLiteral("zeta"), QStringLiteral("z"))
                                .set(QStringLiteral("absent"), std::optional<QString>())
                                .set(QStringLiteral("Zeta"), qint64(9007199254740993))
                                .setText(QStringLiteral("list"), Json::compact(list))
                                .setText(mixedKey, "{\"a\":0.1}")
                                .set(QStringLiteral("alpha"), std::optional<double>(1.0 / 3))
                                .text();
    const QJsonObject expected{{QStringLiteral("zeta"), QStringLiteral("z")}, {QStringLiteral("Zeta"), qint64(9007199254740993)},
                               {QStringLiteral("list"), list}, {mixedKey, QJsonObject{{QStringLiteral("a"), 0.1}}},
                               {QStringLiteral("alpha"), 1.0 / 3}};
    EXPECT_EQ(text, Json::compact(expected));
    EXPECT_EQ(Json::TextWriter().text(), "{}");
}

} // namespace
