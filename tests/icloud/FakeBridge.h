#pragma once

#include "tuta/BridgeCalls.h"

#include <QJsonObject>

// Answers "sanitizeMail" with a fixed result and keeps the arguments of the last call.
class FakeBridge : public BridgeCalls {
public:
    std::optional<QJsonValue> answer = QJsonObject{{"html", "<p>schoon</p>"}};
    QJsonArray lastArguments;
    QString lastFunction;

    QCoro::Task<std::optional<QJsonValue>> call(QString, QString, QJsonArray) override { co_return std::nullopt; }

    QCoro::Task<std::optional<QJsonValue>> shim(QString function, QJsonArray args) override
    {
        lastFunction = function;
        lastArguments = args;
        co_return std::optional<QJsonValue>(answer);
    }

    QJsonArray images() const { return lastArguments.at(2).toArray(); }
};
