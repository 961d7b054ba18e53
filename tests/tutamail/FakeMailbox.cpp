#include "FakeMailbox.h"

#include <QJsonValue>

namespace {

int typeId(const QJsonArray &args)
{
    return args.at(0).toObject().value(QStringLiteral("typeId")).toInt();
}

QString folderIdOfEntries(const QString &entries)
{
    return entries.mid(2); // "e-" + id
}

} // namespace

FakeMailbox::FakeMailbox(RecordingBridge &bridge)
{
    bridge.handle(QStringLiteral("restInterface.load"), [](const RecordingBridge::Call &call) {
        if (typeId(call.args) == 693)
            return RecordingBridge::value(QJsonObject{{QStringLiteral("mailbox"), QStringLiteral("box")}});
        return RecordingBridge::value(QJsonObject{{QStringLiteral("mailSets"), QJsonObject{{QStringLiteral("mailSets"), QStringLiteral("sets")}}}});
    });
    bridge.handle(QStringLiteral("restInterface.loadRange"), [this](const RecordingBridge::Call &call) { return loadRange(call.args); });
    bridge.handle(QStringLiteral("restInterface.loadMultiple"),
        [this](const RecordingBridge::Call &call) { return RecordingBridge::value(loadMultiple(call.args)); });
    bridge.handle(QStringLiteral("move"), [this](const RecordingBridge::Call &call) {
        move(call.args);
        return RecordingBridge::Answer();
    });
    bridge.handle(QStringLiteral("createFolder"), [this](const RecordingBridge::Call &call) {
        if (loadsUntilCreatedVisible >= 0)
            m_pending.append({call.args.at(0).toString(), loadsUntilCreatedVisible});
        return RecordingBridge::Answer();
    });
    bridge.handle(QStringLiteral("deleteFolder"), [this](const RecordingBridge::Call &call) {
        const QJsonValue id = call.args.at(0);
        m_folders.removeIf([&](const QJsonObject &folder) { return folder.value(QStringLiteral("_id")) == id; });
        return RecordingBridge::Answer();
    });
    bridge.handle(QStringLiteral("mailInfo"), [this](const RecordingBridge::Call &call) {
        const QString element = call.args.at(0).toArray().at(1).toString();
        QJsonArray sets;
        for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
            if (it->contains(element))
                sets.append(QJsonArray{QStringLiteral("sets"), it.key()});
        }
        return RecordingBridge::value(QJsonObject{{QStringLiteral("sets"), sets}, {QStringLiteral("mail"), mailEntity(element)}});
    });
    bridge.handle(QStringLiteral("markRead"), [this](const RecordingBridge::Call &call) {
        for (const QJsonValue &id : call.args.at(0).toArray()) {
            if (call.args.at(1).toBool())
                m_unreadMarked.append(id.toArray().at(1).toString());
        }
        return RecordingBridge::Answer();
    });
}

void FakeMailbox::addFolder(const QString &id, const QString &name, const QString &folderType, const std::optional<QString> &parent)
{
    QJsonObject folder{{QStringLiteral("_id"), QJsonArray{QStringLiteral("sets"), id}}, {QStringLiteral("name"), name},
        {QStringLiteral("folderType"), folderType}, {QStringLiteral("entries"), QStringLiteral("e-") + id}};
    if (parent)
        folder.insert(QStringLiteral("parentFolder"), QJsonArray{QStringLiteral("sets"), *parent});
    m_folders.append(folder);
    m_entries.insert(id, {});
}

void FakeMailbox::addMails(const QString &folderId, int count)
{
    for (int i = 0; i < count; ++i)
        m_entries[folderId].append(QStringLiteral("m%1").arg(++m_nextMail, 6, 10, QLatin1Char('0')));
}

void FakeMailbox::addUnreadableEntry(const QString &folderId)
{
    m_entries[folderId].append(QString());
}

bool FakeMailbox::hasFolder(const QString &id) const
{
    return std::any_of(m_folders.cbegin(), m_folders.cend(),
        [&](const QJsonObject &folder) { return folder.value(QStringLiteral("_id")).toArray().at(1).toString() == id; });
}

RecordingBridge::Answer FakeMailbox::loadRange(const QJsonArray &args)
{
    if (typeId(args) == 429) {
        for (Pending &pending : m_pending) {
            if (pending.loadsLeft-- == 0)
                addFolder(QStringLiteral("new%1").arg(++m_nextFolder), pending.name);
        }
        m_pending.removeIf([](const Pending &pending) { return pending.loadsLeft < 0; });
        QJsonArray folders;
        for (const QJsonObject &folder : m_folders)
            folders.append(folder);
        return RecordingBridge::value(folders);
    }
    // Entries, newest first from the top.
    const QList<QString> entries = m_entries.value(folderIdOfEntries(args.at(1).toString()));
    const qsizetype count = args.at(3).toInteger();
    QJsonArray page;
    for (qsizetype i = entries.size() - 1; i >= 0 && page.size() < count; --i) {
        const QString element = entries.at(i);
        page.append(QJsonObject{{QStringLiteral("mail"), element.isEmpty() ? QJsonValue(QJsonArray{QStringLiteral("mails")})
                                                                              : QJsonValue(QJsonArray{QStringLiteral("mails"), element})}});
    }
    return RecordingBridge::value(page);
}

QJsonArray FakeMailbox::loadMultiple(const QJsonArray &args) const
{
    QJsonArray mails;
    for (const QJsonValue &element : args.at(2).toArray())
        mails.append(mailEntity(element.toString()));
    return mails;
}

QJsonObject FakeMailbox::mailEntity(const QString &elementId) const
{
    const double received = elementId.mid(1).toDouble() * 1000;
    return QJsonObject{{QStringLiteral("_id"), QJsonArray{QStringLiteral("mails"), elementId}}, {QStringLiteral("subject"), elementId},
        {QStringLiteral("receivedDate"), QJsonObject{{QStringLiteral("$date"), received}}}};
}

void FakeMailbox::move(const QJsonArray &args)
{
    const QString target = args.at(1).toArray().at(1).toString();
    for (const QJsonValue &id : args.at(0).toArray()) {
        const QString element = id.toArray().at(1).toString();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
            it->removeAll(element);
        m_entries[target].append(element);
    }
}
