// An attachment's bytes from whichever account holds its mail, and its copy in the run's
// temporary folder for previewing and opening.
#include "Session.h"

#include "platform/FilePanels.h"
#include "platform/UrlOpener.h"
#include "protocols/IMAPClient.h"
#include "support/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPointer>
#include <algorithm>

namespace {

constexpr qsizetype longestName = 255; // bytes, what the file systems take

// The longest start of `text` whose UTF-8 form fits `bytes`, never splitting a character.
QString fitting(const QString &text, qsizetype bytes)
{
    QString kept;
    qsizetype used = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype width = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const qsizetype size = text.mid(i, width).toUtf8().size();
        if (used + size > bytes)
            break;
        kept += text.mid(i, width);
        used += size;
        i += width - 1;
    }
    return kept;
}

} // namespace

QString Session::pathComponent(const QString &name)
{
    if (name.isEmpty() || name == u"." || name == u"..")
        return {};
    if (name.toUtf8().size() <= longestName)
        return name;
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString extension = dot > 0 && name.size() - dot <= 16 ? name.mid(dot) : QString();
    return fitting(name.left(name.size() - extension.size()), longestName - extension.toUtf8().size()) + extension;
}

std::optional<QString> Session::tempCopyPath(const MailAttachment &attachment) const
{
    QStringList parts;
    for (const QString &each : attachment.id.join(u'-').split(u'/')) {
        const QString part = pathComponent(each);
        if (!part.isEmpty())
            parts.append(part);
    }
    QString file = pathComponent(QString(attachment.name).replace(u'/', u'-'));
    if (file.isEmpty())
        file = QStringLiteral("bijlage");
    parts.append(file);
    const QString root = QDir::cleanPath(tempFolder);
    const QString path = QDir::cleanPath(root + u'/' + parts.join(u'/'));
    if (!path.startsWith(root + u'/'))
        return std::nullopt;
    return path;
}

QCoro::Task<std::optional<QByteArray>> Session::icloudAttachment(MailAttachment attachment)
{
    const QString first = attachment.id.value(0);
    for (const auto &account : m_icloudAccounts) {
        if (!first.isEmpty() && first.startsWith(ICloudMail::idPrefix() + account->user() + u'/'))
            co_return co_await account->attachment(attachment);
    }
    co_return std::nullopt;
}

QCoro::Task<QByteArray> Session::attachmentData(MailAttachment attachment)
{
    const QPointer<Session> self(this);
    const std::optional<QByteArray> fromICloud = co_await icloudAttachment(attachment);
    if (fromICloud)
        co_return *fromICloud;
    if (!self || m_isOffline)
        throw IMAPClient::Failure(QStringLiteral("Geen verbinding"));
    if (attachmentsPrepared) {
        const Task preparing = *attachmentsPrepared;
        co_await preparing.wait();
        if (!self)
            throw IMAPClient::Failure(QStringLiteral("Geen verbinding"));
    }
    co_return co_await mail->download(attachment);
}

QCoro::Task<QUrl> Session::downloadToTemp(MailAttachment attachment)
{
    const QPointer<Session> self(this);
    const QByteArray data = co_await attachmentData(attachment);
    if (!self)
        throw Files::Error(QStringLiteral("De sessie is gesloten"));
    const std::optional<QString> path = tempCopyPath(attachment);
    if (!path)
        throw Files::Error(QStringLiteral("Ongeldige naam van de bijlage"));
    // The run's folder and everything below it is the user's alone.
    QDir root;
    for (QString folder = QFileInfo(*path).path(); folder.startsWith(tempFolder); folder = QFileInfo(folder).path()) {
        if (!root.mkpath(folder))
            throw Files::Error(QStringLiteral("Map niet te maken: ") + folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (folder == tempFolder)
            break;
    }
    Files::writeAtomically(*path, data, Files::Access::Private);
    co_return QUrl::fromLocalFile(*path);
}

bool Session::runsWhenOpened(const QString &path)
{
    static const QStringList extensions{"desktop", "sh", "bash", "zsh", "csh", "ksh", "fish", "py", "pl", "rb", "php", "js", "jar",
        "run", "bin", "appimage", "exe", "com", "bat", "cmd", "msi", "vbs", "ps1", "deb", "rpm", "flatpakref", "command", "app"};
    if (extensions.contains(QFileInfo(path).suffix().toLower()))
        return true;
    static const QStringList types{"application/x-desktop", "application/x-executable", "application/x-sharedlib",
        "application/x-pie-executable", "application/x-shellscript", "application/x-executable-script", "application/x-ms-dos-executable",
        "application/java-archive", "text/x-python", "text/x-perl", "application/x-perl", "application/x-ruby", "application/javascript"};
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchContent);
    return std::any_of(types.begin(), types.end(), [&](const QString &each) { return type.inherits(each); });
}

QCoro::Task<> Session::openAttachment(MailAttachment attachment)
{
    const QPointer<Session> self(this);
    try {
        const QUrl copy = co_await downloadToTemp(attachment);
        if (!self)
            co_return;
        if (runsWhenOpened(copy.toLocalFile()))
            throw DescribedError(QStringLiteral("Dit soort bijlage opent Mavrel niet"));
        UrlOpener::open(copy);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (self)
            report(error, QStringLiteral("download"));
    }
}

QCoro::Task<> Session::previewAttachment(MailAttachment attachment)
{
    const QPointer<Session> self(this);
    try {
        const QUrl copy = co_await downloadToTemp(attachment);
        if (self)
            setQuickLook(copy);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (self)
            report(error, QStringLiteral("download"));
    }
}

QCoro::Task<> Session::saveAttachment(MailAttachment attachment)
{
    const QPointer<Session> self(this);
    const std::shared_ptr<FilePanels> panels = m_environment.panels;
    if (!panels)
        co_return;
    const QString suggested = QString(attachment.name).replace(u'/', u'-');
    const std::optional<QString> chosen = co_await panels->saveFile(suggested);
    if (!self || !chosen || chosen->isEmpty())
        co_return;
    try {
        const QByteArray data = co_await attachmentData(attachment);
        if (!self)
            co_return;
        Files::writeAtomically(*chosen, data, Files::Access::Shared);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (self)
            report(error, QStringLiteral("save"));
    }
}
