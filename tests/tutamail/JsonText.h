#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <gtest/gtest.h>
#include <string>

// A value written as JSON text in a test table; "undefined" stands for a missing value.
inline QJsonValue json(const char *text)
{
    if (QByteArrayView(text) == "undefined")
        return QJsonValue(QJsonValue::Undefined);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray("[") + text + "]", &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return document.array().at(0);
}

// Compact JSON text, as a standard string so that test failures print it readably.
inline std::string compactJson(const QJsonValue &value)
{
    return QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).chopped(1).mid(1).toStdString();
}
