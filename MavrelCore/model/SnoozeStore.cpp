#include "model/SnoozeStore.h"

#include "support/Files.h"
#include "support/Json.h"
#include "support/Logging.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

std::optional<SnoozeStore::Entry> SnoozeStore::Entry::fromJson(const QJsonValue &value)
{
    Json::Reader reader(value);
    Entry entry{reader.required<QStringList>(QStringLiteral("mailId")), reader.required<Date>(QStringLiteral("until")),
        reader.optional<QString>(QStringLiteral("messageId"))};
    if (!reader.ok())
        return std::nullopt;
    return entry;
}

QJsonValue SnoozeStore::Entry::toJson() const
{
    return Json::Writer()
        .set(QStringLiteral("mailId"), mailId)
        .set(QStringLiteral("until"), until)
        .set(QStringLiteral("messageId"), messageId)
        .object();
}

SnoozeStore::SnoozeStore(std::optional<QString> file) : file(std::move(file))
{
    if (!this->file || !QFile::exists(*this->file))
        return;
    QFile input(*this->file);
    std::optional<QList<Entry>> read;
    if (input.open(QIODevice::ReadOnly)) {
        if (const auto json = Json::parse(input.readAll()))
            read = Json::readList<Entry>(*json);
    }
    if (read)
        entries = std::move(*read);
    else
        m_unreadableFile = true;
}

std::optional<Date> SnoozeStore::until(const Id &mailId) const
{
    for (const Entry &entry : entries) {
        if (entry.mailId == mailId)
            return entry.until;
    }
    return std::nullopt;
}

void SnoozeStore::snooze(const Id &mailId, Date until, const std::optional<QString> &messageId)
{
    entries.removeIf([&](const Entry &entry) { return entry.mailId == mailId; });
    entries.append(Entry{mailId, until, messageId});
    save();
}

void SnoozeStore::remove(const Id &mailId)
{
    entries.removeIf([&](const Entry &entry) { return entry.mailId == mailId; });
    save();
}

QList<SnoozeStore::Entry> SnoozeStore::due(Date at) const
{
    QList<Entry> result;
    std::copy_if(entries.begin(), entries.end(), std::back_inserter(result), [&](const Entry &entry) { return entry.until <= at; });
    std::stable_sort(result.begin(), result.end(), [](const Entry &a, const Entry &b) { return a.until < b.until; });
    return result;
}

std::optional<Date> SnoozeStore::next() const
{
    const auto earliest = std::min_element(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.until < b.until; });
    if (earliest == entries.end())
        return std::nullopt;
    return earliest->until;
}

void SnoozeStore::save()
{
    if (!file || (m_unreadableFile && !moveUnreadableFileAside()))
        return;
    try {
        Files::writeAtomically(*file, Json::compact(Json::writeList(entries)), Files::Access::Shared);
    } catch (const Files::Error &error) {
        qCWarning(logSession, "snooze file not written: %s", qPrintable(error.description()));
    }
}

bool SnoozeStore::moveUnreadableFileAside()
{
    // It may still hold wake-up times that can be recovered; never write over it.
    const QString aside = *file + QStringLiteral(".bad");
    if (QFile::exists(*file)) {
        QFile::remove(aside);
        if (!QFile::rename(*file, aside)) {
            qCWarning(logSession, "snooze file unreadable and not moved aside, so not written");
            return false;
        }
        qCWarning(logSession, "snooze file unreadable, moved aside as %s", qPrintable(QFileInfo(aside).fileName()));
    }
    m_unreadableFile = false;
    return true;
}
