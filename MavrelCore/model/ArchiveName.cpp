#include "model/ArchiveName.h"

#include "support/Text.h"

#include <QFileInfo>

namespace ArchiveName {

namespace {

bool isRefused(char32_t c)
{
    static const QString refused = QStringLiteral("/\\:*?\"<>|");
    const auto category = QChar::category(c);
    return (c < 0x80 && refused.contains(QChar(c))) || category == QChar::Other_Control || category == QChar::Other_Format;
}

} // namespace

QString fileName(const MailAttachment &attachment, const MailSummary &mail, const QCalendar &calendar, const QTimeZone &timeZone)
{
    const QDate day = mail.received.toDateTime().toTimeZone(timeZone).date();
    const QCalendar::YearMonthDay parts = calendar.partsFromDate(day);
    const auto component = [](int value) { return value == QCalendar::Unspecified ? 0 : value; };
    const QString date = QString::asprintf("%04d-%02d-%02d", component(parts.year), component(parts.month), component(parts.day));
    const QString sender = sanitized(mail.sender());
    const QString name = sanitized(attachment.name.isEmpty() ? QStringLiteral("bijlage") : attachment.name);
    return date + QLatin1Char(' ') + sender + QStringLiteral(" \u2013 ") + name;
}

QUrl unique(const QUrl &file, const std::function<bool(const QUrl &)> &exists)
{
    if (!exists(file))
        return file;
    const QFileInfo info(file.path(QUrl::FullyDecoded));
    // A name that only begins with a dot (".notities") has no extension.
    const bool dotName = info.completeBaseName().isEmpty();
    const QString base = dotName ? info.fileName() : info.completeBaseName();
    const QString extension = dotName ? QString() : info.suffix();
    const QString folder = file.adjusted(QUrl::RemoveFilename).path(QUrl::FullyDecoded);
    for (int n = 2;; ++n) {
        QUrl candidate = file;
        candidate.setPath(folder + base + QLatin1Char(' ') + QString::number(n) + (extension.isEmpty() ? QString() : QLatin1Char('.') + extension),
            QUrl::DecodedMode);
        if (!exists(candidate))
            return candidate;
    }
}

QString sanitized(const QString &text)
{
    QString safe;
    safe.reserve(text.size());
    for (const uint c : text.toUcs4()) {
        if (isRefused(char32_t(c)))
            safe += QLatin1Char(' ');
        else
            safe += QString::fromUcs4(reinterpret_cast<const char32_t *>(&c), 1);
    }
    return Text::trimmedSpaces(safe).toString();
}

} // namespace ArchiveName
