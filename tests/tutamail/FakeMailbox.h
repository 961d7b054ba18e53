#pragma once

#include "RecordingBridge.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

// A small Tuta mailbox behind a recording bridge: mail sets, their entries and the mails they
// name, answering the loads, moves and folder changes that TutaMail makes.
class FakeMailbox {
public:
    explicit FakeMailbox(RecordingBridge &bridge);

    // A top-level custom folder (or another kind) with the element id `id`; its entry list is
    // "e-" + id.
    void addFolder(const QString &id, const QString &name, const QString &folderType = QStringLiteral("0"),
        const std::optional<QString> &parent = std::nullopt);
    // `count` new mails in the folder, each newer than every mail before.
    void addMails(const QString &folderId, int count);
    // An entry whose "mail" is no id, so it cannot be read.
    void addUnreadableEntry(const QString &folderId);

    // A folder asked for by "createFolder" shows up in the folder list only after this many
    // further folder loads; never when negative.
    int loadsUntilCreatedVisible = 0;

    qsizetype entryCount(const QString &folderId) const { return m_entries.value(folderId).size(); }
    bool hasFolder(const QString &id) const;
    QStringList unreadMarked() const { return m_unreadMarked; }

private:
    RecordingBridge::Answer loadRange(const QJsonArray &args);
    QJsonArray loadMultiple(const QJsonArray &args) const;
    void move(const QJsonArray &args);
    QJsonObject mailEntity(const QString &elementId) const;

    struct Pending {
        QString name;
        int loadsLeft;
    };

    QList<QJsonObject> m_folders;
    QHash<QString, QList<QString>> m_entries; // folder id to its mails' element ids, oldest first; "" is unreadable
    QList<Pending> m_pending;
    QStringList m_unreadMarked;
    int m_nextMail = 0;
    int m_nextFolder = 0;
};
