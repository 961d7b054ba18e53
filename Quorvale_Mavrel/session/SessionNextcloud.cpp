// Saving an attachment into the folder a Nextcloud client keeps in sync, under a dated name
// that never replaces a file.
#include "Session.h"

#include "model/ArchiveName.h"
#include "platform/FilePanels.h"
#include "platform/Settings.h"
#include "support/Files.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString folderKey = QStringLiteral("nextcloudFolder");

// Whether anything is at the path, a dangling link included.
bool occupied(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

bool writeAll(int fd, const QByteArray &data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t written = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

Files::Error failure(const QString &what)
{
    return Files::Error(what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

QCoro::Task<std::optional<QString>> Session::nextcloudFolder(bool choose)
{
    if (!choose) {
        const QString stored = m_settings->text(folderKey).value_or(QString());
        if (!stored.isEmpty() && QFileInfo::exists(stored))
            co_return stored;
    }
    const std::shared_ptr<FilePanels> panels = m_environment.panels;
    if (!panels)
        co_return std::nullopt;
    const QPointer<Session> self(this);
    const std::optional<QString> chosen = co_await panels->chooseFolder(
        QStringLiteral("In welke map in Nextcloud wil je bijlagen bewaren?"), QStringLiteral("Kies map"), QDir::homePath() + QStringLiteral("/Nextcloud"));
    if (!self || !chosen || chosen->isEmpty())
        co_return std::nullopt;
    m_settings->setText(folderKey, *chosen);
    co_return chosen;
}

void Session::writeNew(const QString &path, const QByteArray &data)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).path());
    // Written unnamed and linked under its name once whole, so the sync client never sees half a file.
    const int fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
    if (fd >= 0) {
        const bool written = writeAll(fd, data) && ::fsync(fd) == 0;
        if (!written) {
            const Files::Error error = failure(QStringLiteral("Schrijven mislukt"));
            ::close(fd);
            throw error;
        }
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
        const int linked = ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, QFile::encodeName(path).constData(), AT_SYMLINK_FOLLOW);
        const Files::Error error = failure(QStringLiteral("Bewaren mislukt"));
        ::close(fd);
        if (linked != 0)
            throw error;
        return;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        throw failure(QStringLiteral("Bewaren mislukt"));
    // No unnamed files here (vfat, many network mounts): a new name, removed again on failure.
    const QByteArray target = QFile::encodeName(path);
    const int created = ::open(target.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
    if (created < 0)
        throw failure(QStringLiteral("Bewaren mislukt"));
    if (!writeAll(created, data) || ::fsync(created) != 0) {
        const Files::Error error = failure(QStringLiteral("Schrijven mislukt"));
        ::close(created);
        ::unlink(target.constData());
        throw error;
    }
    ::close(created);
}

QCoro::Task<> Session::saveToNextcloud(MailAttachment attachment)
{
    const auto selected = selectedMail();
    if (!selected)
        co_return;
    const QPointer<Session> self(this);
    const std::optional<QString> folder = co_await nextcloudFolder(false);
    if (!self || !folder)
        co_return;
    const QString name = pathComponent(ArchiveName::fileName(attachment, *selected, QCalendar(), QTimeZone::systemTimeZone()));
    const QUrl file = ArchiveName::unique(QUrl::fromLocalFile(QDir(*folder).filePath(name)),
        [](const QUrl &candidate) { return occupied(candidate.toLocalFile()); });
    try {
        const QByteArray data = co_await attachmentData(attachment);
        if (!self)
            co_return;
        writeNew(file.toLocalFile(), data);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (self)
            report(error, QStringLiteral("save to nextcloud"));
        co_return;
    }
    showNotice(QStringLiteral("Bewaard in ") + file.fileName());
}
