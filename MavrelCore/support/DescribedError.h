#pragma once

#include <QString>
#include <exception>

// Base of every error type the system throws: a small value with a user-readable description
// and no codes. Callers that only report an error catch this type.
class DescribedError : public std::exception {
public:
    explicit DescribedError(QString description) : m_description(std::move(description)), m_what(m_description.toUtf8()) {}

    QString description() const { return m_description; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_description;
    QByteArray m_what;
};
