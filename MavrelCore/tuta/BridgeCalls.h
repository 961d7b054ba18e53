#pragma once

#include "support/DescribedError.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonValue>
#include <optional>

// A failed call into the web client: "<facade>.<method>: <message>" or "<fn>: <message>". The
// message keeps the web client's error class names, which callers match.
class TutaCallError : public DescribedError {
public:
    using DescribedError::DescribedError;
};

// The two ways of calling into Tuta's web client. TutaBridge runs them in the hidden web view;
// tests record them.
class BridgeCalls {
public:
    virtual ~BridgeCalls() = default;

    // "return await window.nuvo.call(facade, method, args)". Absent for a script null or no value.
    virtual QCoro::Task<std::optional<QJsonValue>> call(QString facade, QString method, QJsonArray args) = 0;

    // "return await window.nuvo[fn](...args)".
    virtual QCoro::Task<std::optional<QJsonValue>> shim(QString function, QJsonArray args) = 0;
};
