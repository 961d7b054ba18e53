/*
 * Builds mails, folders and a key with fixed default values, and gives the tests plain file
 * helpers. The values are the same on each call, so two samples built with the same arguments
 * compare equal, and a test needs to set only the fields it is about.
 */
#pragma once

#include "model/Folder.h"
#include "model/MailDetails.h"
#include "model/MailSummary.h"
#include "support/Date.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

// Small builders shared by the store tests.
namespace Samples {

inline MailSummary mail(const Id &id, const QString &subject = QStringLiteral("Onderwerp"), Date received = Date{700000000.0})
{
    MailSummary summary;
    summary.id = id;
    summary.subject = subject;
    summary.senderName = QStringLiteral("Anna");
    summary.senderAddress = QStringLiteral("anna@example.org");
    summary.received = received;
    return summary;
}

inline MailDetails details(const QString &html = QStringLiteral("<p>Hoi</p>"))
{
    MailDetails result;
    result.html = html;
    return result;
}

inline Folder folder(const Id &id, const QString &entries, Folder::Kind kind = Folder::Kind::custom)
{
    // The name is the second part of the id; a test that needs another name sets it afterwards.
    return Folder{id, id.value(1), kind, entries, std::nullopt};
}

inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened and an empty file both give an empty array, so this result does
    // not prove that the file exists.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeAll(const QString &path, const QByteArray &data)
{
    QFile file(path);
    // Opening replaces earlier content but does not create missing folders. Buffered bytes are
    // written when the file object is destroyed, so the data is there for readers once this
    // returns.
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// Readable and writable by the owner, by nobody else.
inline bool isPrivate(const QString &path)
{
    // Both bits must be set, while the owner's execute bit is ignored: mode 600 and 700 pass, 400
    // and 640 fail.
    const QFileDevice::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    const QFileDevice::Permissions permissions = QFileInfo(path).permissions();
    return (permissions & owner) == owner && !(permissions & others);
}

// The key of the known-answer vectors: the bytes 0 to 31.
inline QByteArray vectorKey()
{
    QByteArray key;
    for (int i = 0; i < 32; ++i)
        key.append(char(i));
    return key;
}

} // namespace Samples
