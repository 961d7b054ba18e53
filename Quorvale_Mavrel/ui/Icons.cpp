#include "ui/Icons.h"

#include <QFile>
#include <QHash>

// The drawings live in a resource of this static library, which the linker would otherwise
// leave out; registration must happen outside any namespace.
static void registerDrawings()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(icons);
        return true;
    }();
    Q_UNUSED(registered);
}

namespace Icons {

namespace {

// Symbol name to the freedesktop icon that means the same; symbols without one use only the
// bundled drawing.
const QHash<QString, QString> &themeNames()
{
    static const QHash<QString, QString> names{
        {QStringLiteral("square.and.pencil"), QStringLiteral("mail-message-new")},
        {QStringLiteral("arrowshape.turn.up.left"), QStringLiteral("mail-reply-sender")},
        {QStringLiteral("arrowshape.turn.up.left.2"), QStringLiteral("mail-reply-all")},
        {QStringLiteral("arrowshape.turn.up.right"), QStringLiteral("mail-forward")},
        {QStringLiteral("archivebox"), QStringLiteral("mail-archive")},
        {QStringLiteral("trash"), QStringLiteral("edit-delete")},
        {QStringLiteral("envelope"), QStringLiteral("mail-unread")},
        {QStringLiteral("exclamationmark.triangle"), QStringLiteral("dialog-warning")},
        {QStringLiteral("tray.full"), QStringLiteral("mail-folder-inbox")},
        {QStringLiteral("tray"), QStringLiteral("mail-folder-inbox")},
        {QStringLiteral("paperplane"), QStringLiteral("mail-folder-sent")},
        {QStringLiteral("folder"), QStringLiteral("folder")},
        {QStringLiteral("paperclip"), QStringLiteral("mail-attachment")},
        {QStringLiteral("arrow.clockwise"), QStringLiteral("view-refresh")},
        {QStringLiteral("doc"), QStringLiteral("text-x-generic")},
    };
    return names;
}

QString bundled(const QString &name)
{
    registerDrawings();
    return QStringLiteral(":/icons/") + name + QStringLiteral(".svg");
}

} // namespace

QIcon symbol(const QString &name)
{
    static QHash<QString, QIcon> made;
    if (const auto found = made.constFind(name); found != made.cend())
        return *found;
    const QString file = bundled(name);
    Q_ASSERT_X(QFile::exists(file), "Icons::symbol", qUtf8Printable(name));
    const QIcon fallback(file);
    const QString theme = themeNames().value(name);
    QIcon icon = theme.isEmpty() ? fallback : QIcon::fromTheme(theme, fallback);
    made.insert(name, icon);
    return icon;
}

QIcon application()
{
    return QIcon::fromTheme(QStringLiteral(MAVREL_BUNDLE_ID), QIcon(bundled(QStringLiteral("mavrel"))));
}

} // namespace Icons
