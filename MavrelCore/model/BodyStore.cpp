#include "model/BodyStore.h"

#include "icloud/ICloudIds.h"
#include "support/Crypto.h"
#include "support/Files.h"
#include "support/Json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// Shortest round-trip digits, never an exponent, and ".0" on whole numbers ("1700000000.0").
QString fixedNotation(double value)
{
    char buffer[512]; // room for the longest fixed form of any double
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    QString text = error == std::errc() ? QString::fromLatin1(buffer, end - buffer) : QString::number(value, 'f');
    if (std::isfinite(value) && !text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

QString hexDigest(const QString &text)
{
    return Crypto::sha256Hex(text.toUtf8());
}

} // namespace

std::optional<BodyStore::Entry> BodyStore::Entry::fromJson(const QJsonValue &value)
{
    Json::Reader reader(value);
    Entry entry{reader.required<QString>(QStringLiteral("fingerprint")), reader.required<MailDetails>(QStringLiteral("details"))};
    if (!reader.ok())
        return std::nullopt;
    return entry;
}

QJsonValue BodyStore::Entry::toJson() const
{
    return Json::Writer().set(QStringLiteral("fingerprint"), fingerprint).set(QStringLiteral("details"), details).object();
}

BodyStore::BodyStore(QString directory, QByteArray key, int maxMails, qint64 maxBytes, std::function<Date()> now)
    : m_directory(std::move(directory)), m_key(std::move(key)), m_maxMails(maxMails), m_maxBytes(maxBytes), m_now(std::move(now))
{
}

// The public operations hand a job to the worker and return its task; they are no coroutines
// themselves, so their arguments are plain copies in the job.

QCoro::Task<bool> BodyStore::has(const Id &id)
{
    return m_executor.run([this, id] { return hasNow(id); });
}

QCoro::Task<std::optional<MailDetails>> BodyStore::details(const MailSummary &summary)
{
    return m_executor.run([this, summary] { return detailsNow(summary); });
}

QCoro::Task<> BodyStore::store(const MailDetails &details, const MailSummary &summary)
{
    return m_executor.run([this, details, summary] { storeNow(details, summary); });
}

QCoro::Task<> BodyStore::remove(const QList<Id> &ids)
{
    return m_executor.run([this, ids] {
        for (const Id &id : ids)
            removeFile(relativeKey(id));
    });
}

QCoro::Task<> BodyStore::forget(const QString &account)
{
    return m_executor.run([this, account] { forgetNow(account); });
}

QString BodyStore::account(const Id &id)
{
    const auto ref = ICloudIds::parse(id);
    return ref ? ref->user : QStringLiteral("tuta");
}

QString BodyStore::fingerprint(const MailSummary &summary)
{
    return summary.subject + QLatin1Char('\n') + fixedNotation(summary.received.secondsSince1970());
}

QString BodyStore::relativeKey(const Id &id)
{
    return hexDigest(account(id)) + QLatin1Char('/') + hexDigest(id.join(QLatin1Char('\n'))) + QStringLiteral(".bin");
}

QHash<QString, BodyStore::File> BodyStore::scan(const QString &directory)
{
    QHash<QString, File> files;
    const QDir root(directory);
    const QStringList folders = root.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QString &folder : folders) {
        // A plain file or an unreadable folder lists nothing and so contributes nothing.
        const QFileInfoList infos = QDir(root.filePath(folder)).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
        for (const QFileInfo &info : infos) {
            const QDateTime modified = info.lastModified();
            files.insert(folder + QLatin1Char('/') + info.fileName(), File{info.size(), modified.isValid() ? Date::fromDateTime(modified) : Date::distantPast});
        }
    }
    return files;
}

QHash<QString, BodyStore::File> &BodyStore::index()
{
    if (!m_files)
        m_files = scan(m_directory);
    return *m_files;
}

bool BodyStore::hasNow(const Id &id)
{
    return index().contains(relativeKey(id));
}

std::optional<MailDetails> BodyStore::detailsNow(const MailSummary &summary)
{
    const QString key = relativeKey(summary.id);
    if (!index().contains(key))
        return std::nullopt;

    std::optional<Entry> entry;
    QFile file(m_directory + QLatin1Char('/') + key);
    if (file.open(QIODevice::ReadOnly)) {
        try {
            if (const auto json = Json::parse(Crypto::open(file.readAll(), m_key)))
                entry = Entry::fromJson(*json);
        } catch (const Crypto::Error &) {
            // short, damaged or sealed under another key: not stored
        }
    }
    if (entry && entry->fingerprint == fingerprint(summary))
        return std::move(entry->details);
    removeFile(key);
    return std::nullopt;
}

void BodyStore::storeNow(const MailDetails &details, const MailSummary &summary)
{
    const QByteArray sealed = Crypto::seal(Json::compact(Entry{fingerprint(summary), details}.toJson()), m_key);
    const QString key = relativeKey(summary.id);
    QHash<QString, File> &files = index();
    Files::writeAtomically(m_directory + QLatin1Char('/') + key, sealed, Files::Access::Private);
    files.insert(key, File{sealed.size(), m_now()});
    evict();
}

void BodyStore::forgetNow(const QString &account)
{
    const QString folder = hexDigest(account);
    QHash<QString, File> &files = index();
    QDir(m_directory + QLatin1Char('/') + folder).removeRecursively();
    const QString prefix = folder + QLatin1Char('/');
    files.removeIf([&](const auto &entry) { return entry.key().startsWith(prefix); });
}

void BodyStore::removeFile(const QString &key)
{
    QFile::remove(m_directory + QLatin1Char('/') + key);
    index().remove(key);
}

void BodyStore::evict()
{
    const QHash<QString, File> &files = index();
    qsizetype count = files.size();
    qint64 total = 0;
    for (const File &file : files)
        total += file.size;
    const auto withinLimits = [&] { return count <= m_maxMails && total <= m_maxBytes; };
    if (withinLimits())
        return;

    struct Candidate {
        QString key;
        File file;
    };
    QList<Candidate> oldestFirst;
    oldestFirst.reserve(count);
    for (auto it = files.begin(); it != files.end(); ++it)
        oldestFirst.append({it.key(), it.value()});
    // Equal dates go by key, so that a run is repeatable.
    std::sort(oldestFirst.begin(), oldestFirst.end(), [](const Candidate &a, const Candidate &b) {
        return a.file.stored != b.file.stored ? a.file.stored < b.file.stored : a.key < b.key;
    });
    for (const Candidate &candidate : oldestFirst) {
        if (withinLimits())
            break;
        removeFile(candidate.key);
        --count;
        total -= candidate.file.size;
    }
}
