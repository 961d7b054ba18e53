#include "StoreWriter.h"

#include "Samples.h"
#include "support/RunTask.h"

std::optional<StoreWriter::Store> StoreWriter::named(const QString &name)
{
    for (const Store store : {Store::cache, Store::bodies, Store::snooze})
        if (StoreWriter::name(store) == name)
            return store;
    return std::nullopt;
}

QString StoreWriter::name(Store store)
{
    switch (store) {
    case Store::cache:
        return QStringLiteral("cache");
    case Store::bodies:
        return QStringLiteral("bodies");
    case Store::snooze:
        return QStringLiteral("snooze");
    }
    return {};
}

QByteArray StoreWriter::key()
{
    return Samples::vectorKey();
}

StoreWriter::StoreWriter(Store store, QString folder) : m_store(store), m_folder(std::move(folder))
{
    if (store == Store::bodies)
        m_bodies = std::make_unique<BodyStore>(bodyFolder(), key());
    if (store == Store::snooze)
        m_snooze.emplace(snoozeFile());
}

void StoreWriter::save(int step)
{
    switch (m_store) {
    case Store::cache:
        cacheAt(step).save(cacheFile(), key());
        return;
    case Store::bodies:
        runTask(m_bodies->store(bodyAt(step), bodyMail(step % bodyMails)));
        return;
    case Store::snooze:
        m_snooze->snooze({QStringLiteral("later"), QString::number(step)}, Date{double(step)});
        return;
    }
}

MailCache StoreWriter::cacheAt(int step)
{
    MailCache cache;
    for (int counter = 0; counter <= step; ++counter)
        cache.unread.insert(QStringLiteral("folder%1").arg(counter), counter);
    cache.selectedMail = Id{QStringLiteral("list"), QString::number(step)};
    return cache;
}

MailSummary StoreWriter::bodyMail(int mail)
{
    return Samples::mail({QStringLiteral("list"), QString::number(mail)});
}

MailDetails StoreWriter::bodyAt(int step)
{
    return Samples::details(QStringLiteral("<p>%1</p>").arg(step) + QString(100 * step, u'x'));
}

QList<SnoozeStore::Entry> StoreWriter::snoozedUpTo(int step)
{
    QList<SnoozeStore::Entry> entries;
    for (int each = 0; each <= step; ++each)
        entries.append({{QStringLiteral("later"), QString::number(each)}, Date{double(each)}, std::nullopt});
    return entries;
}
