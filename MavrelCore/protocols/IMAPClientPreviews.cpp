// List previews: one structure fetch for all messages, then one partial fetch per text-part path.
#include "model/Preview.h"
#include "protocols/IMAPBodyStructure.h"
#include "protocols/IMAPClient.h"
#include "protocols/IMAPResponses.h"

#include <algorithm>
#include "protocols/IMAPClientText.h"

using namespace IMAPClientText;

QCoro::Task<QHash<quint32, QString>> IMAPClient::previews(QList<quint32> uids, qint64 bytes)
{
    if (uids.isEmpty())
        co_return {};
    QHash<quint32, IMAP::TextPart> textParts;
    const QString structures = u"UID FETCH "_qs + uidSet(uids) + u" (UID BODYSTRUCTURE)"_qs;
    for (const auto &response : co_await command(structures)) {
        const auto items = IMAP::fetchItems(response);
        const auto uid = items ? IMAP::uid(*items) : std::nullopt;
        if (!uid || !items->contains(u"BODYSTRUCTURE"_qs))
            continue;
        std::optional<IMAP::TextPart> plain;
        std::optional<IMAP::TextPart> html;
        IMAP::textPart(items->value(u"BODYSTRUCTURE"_qs), QString(), plain, html);
        if (plain || html)
            textParts.insert(*uid, plain ? *plain : *html);
    }

    QMap<QString, QList<quint32>> byPath;
    for (auto it = textParts.cbegin(); it != textParts.cend(); ++it)
        byPath[it.value().path].append(it.key());
    for (auto &group : byPath)
        std::sort(group.begin(), group.end());

    QHash<quint32, QString> previews;
    for (auto group = byPath.cbegin(); group != byPath.cend(); ++group) {
        const QString fetch = u"UID FETCH "_qs + uidSet(group.value()) + u" (BODY.PEEK["_qs + group.key() + u"]<0."_qs
            + QString::number(bytes) + u">)"_qs;
        for (const auto &response : co_await command(fetch)) {
            const auto items = IMAP::fetchItems(response);
            const auto uid = items ? IMAP::uid(*items) : std::nullopt;
            if (!uid || !textParts.contains(*uid))
                continue;
            for (auto item = items->cbegin(); item != items->cend(); ++item) {
                if (!item.key().startsWith(u"BODY["))
                    continue;
                if (const auto content = IMAP::data(item.value()))
                    previews.insert(*uid, Preview::text(*content, textParts.value(*uid)));
                break;
            }
        }
    }
    co_return previews;
}
