/*
 * Builds the palette's rows from the session's present state. `make` runs three appenders in turn,
 * and apart from the settings row each row carries a closure made by `guarded`, directly or
 * through `task`, that reaches the session again only when the row is run. Conditions are tested
 * while the list is built; the closures call the session as it is at the time of running. The ids
 * formed here, a fixed word or a prefix with the folder's path, are what ranking, the recents and
 * the list selection recognise a row by.
 */
#include "ui/palette/PaletteCommands.h"

#include "icloud/ICloudMail.h"
#include "session/Session.h"
#include "ui/FolderSymbol.h"
#include "ui/KeyMap.h"
#include "ui/SessionTask.h"

#include <QKeySequence>
#include <QPointer>
#include <algorithm>

namespace PaletteCommands {

namespace {

// The commands run after the palette has closed; by then the session may be gone.
std::function<void()> guarded(Session &session, std::function<void(Session &)> action)
{
    // QPointer turns null by itself when the session is destroyed, so a late run does nothing; a
    // plain reference captured here would dangle.
    return [target = QPointer<Session>(&session), action = std::move(action)] {
        if (target)
            action(*target);
    };
}

// The member pointer is stored instead of a started coroutine, so the operation begins only when
// the row is run, and only if the session still exists.
std::function<void()> task(Session &session, QCoro::Task<> (Session::*operation)())
{
    return guarded(session, [operation](Session &s) { SessionTask::start(s, operation); });
}

// Leaves the subtitle empty; the folder rows, which may need one, fill PaletteCommand themselves.
// The braces follow the struct's field order, so a field added in the middle shifts the values
// after it.
PaletteCommand fixed(QString id, QString title, QString icon, std::optional<QString> shortcut, std::function<void()> run)
{
    return {std::move(id), std::move(title), std::nullopt, std::move(icon), std::move(shortcut), std::move(run)};
}

// Takes the text from KeyMap, so these rows follow a change there; shortcuts written as literals
// below, such as A and S, have to be kept in step by hand.
std::optional<QString> keys(KeyMap::Command command)
{
    return KeyMap::text(command);
}

std::optional<QString> plainKey(Qt::Key key)
{
    return QKeySequence(key).toString(QKeySequence::NativeText);
}

bool unsubscribeOffered(const Session &session)
{
    if (!session.canActOnSelectedMail())
        return false;
    // The details count only while they are the one selected mail's.
    const auto &ids = session.selectedMailIDs();
    const auto &details = session.details();
    // The tests run left to right: one id must be present before `*ids.cbegin()` is read, and
    // details must exist before `details->unsubscribe`. With two mails selected the size test
    // fails and the row is left out.
    return ids.size() == 1 && details && session.detailsFor() == *ids.cbegin() && details->unsubscribe.has_value();
}

bool inFeedFolder(const Session &session)
{
    return session.selectedFolder() && session.selectedFolder()->isFeed();
}

// The order of the appends is the table order, which settles ties in the ranking. Inside the
// closures `s` is the session handed over by `guarded` at run time, not the outer parameter of the
// same name.
void appendFixed(QList<PaletteCommand> &commands, Session &s, const std::function<void()> &openSettings)
{
    if (s.canCompose())
        commands.append(fixed(QStringLiteral("new"), QStringLiteral("Nieuw bericht"), QStringLiteral("square.and.pencil"),
            keys(KeyMap::Command::newMessage), guarded(s, [](Session &s) { s.newCompose(); })));
    if (s.canReply()) {
        // `kind` is copied into the stored closure; the outer `s` is held by reference only in
        // this helper, which does not outlive the call.
        const auto reply = [&s](Compose::Kind kind) { return guarded(s, [kind](Session &s) { s.startCompose(kind); }); };
        commands.append(fixed(QStringLiteral("reply"), QStringLiteral("Antwoord"), QStringLiteral("arrowshape.turn.up.left"),
            keys(KeyMap::Command::reply), reply(Compose::Kind::reply)));
        commands.append(fixed(QStringLiteral("replyAll"), QStringLiteral("Allen antwoorden"),
            QStringLiteral("arrowshape.turn.up.left.2"), keys(KeyMap::Command::replyAll), reply(Compose::Kind::replyAll)));
        commands.append(fixed(QStringLiteral("forward"), QStringLiteral("Stuur door"), QStringLiteral("arrowshape.turn.up.right"),
            keys(KeyMap::Command::forward), reply(Compose::Kind::forward)));
    }
    // Both undo rows show the same key, so at most one is added. A held action goes first, except
    // while a compose is open: then only undoing a send can be offered.
    const bool undoAction = s.held() && !s.compose();
    if (undoAction)
        commands.append(fixed(QStringLiteral("undoAction"), QStringLiteral("Ongedaan maken"), QStringLiteral("arrow.uturn.backward"),
            keys(KeyMap::Command::undo), guarded(s, [](Session &s) { s.undoHeldAction(); })));
    else if (s.canUndoSend())
        commands.append(fixed(QStringLiteral("undoSend"), QStringLiteral("Verzenden ongedaan maken"),
            QStringLiteral("arrow.uturn.backward"), keys(KeyMap::Command::undo), task(s, &Session::undoSend)));
    if (s.canArchive())
        commands.append(fixed(QStringLiteral("archive"), QStringLiteral("Archiveer"), QStringLiteral("archivebox"), QStringLiteral("A"),
            guarded(s, [](Session &s) { s.archiveSelected(); })));
    if (s.canActOnSelection()) {
        commands.append(fixed(QStringLiteral("delete"), QStringLiteral("Verwijder"), QStringLiteral("trash"), plainKey(Qt::Key_Backspace),
            guarded(s, [](Session &s) { s.deleteSelected(); })));
        // Both titles share one id, so recent use counts for the pair. The title is settled when
        // the list is built, and the action is the same toggle either way.
        commands.append(fixed(QStringLiteral("unread"),
            s.selectionHasUnread() ? QStringLiteral("Markeer als gelezen") : QStringLiteral("Markeer als ongelezen"),
            QStringLiteral("envelope.badge"), keys(KeyMap::Command::toggleRead), guarded(s, [](Session &s) { s.toggleReadSelected(); })));
        commands.append(fixed(QStringLiteral("snooze"), QStringLiteral("Snooze…"), QStringLiteral("clock"), QStringLiteral("S"),
            guarded(s, [](Session &s) { s.setSnoozing(true); })));
    }
    if (s.canActOnSelectedMail()) {
        commands.append(fixed(QStringLiteral("things"), QStringLiteral("Maak taak in Things"), QStringLiteral("checklist"),
            keys(KeyMap::Command::thingsTask), task(s, &Session::makeThingsTask)));
        commands.append(fixed(QStringLiteral("copyLink"), QStringLiteral("Kopieer link"), QStringLiteral("link"),
            keys(KeyMap::Command::copyLink), task(s, &Session::copyLink)));
    }
    if (unsubscribeOffered(s))
        commands.append(fixed(QStringLiteral("unsubscribe"), QStringLiteral("Afmelden voor nieuwsbrief"), QStringLiteral("hand.raised"),
            std::nullopt, guarded(s, [](Session &s) { s.unsubscribe(); })));
    if (inFeedFolder(s)) {
        commands.append(fixed(QStringLiteral("nextFeed"), QStringLiteral("Volgende nieuwsbrief"), QStringLiteral("arrow.down"),
            QStringLiteral("Spatie"), guarded(s, [](Session &s) { s.selectNextUnreadNewsletter(); })));
        const auto &mails = s.mails();
        // The unread mail found here decides only whether the row appears; the closure asks for
        // the mails again when run and so works on the list of that moment.
        if (std::any_of(mails.cbegin(), mails.cend(), [](const MailSummary &m) { return m.unread; }))
            commands.append(fixed(QStringLiteral("allRead"), QStringLiteral("Markeer alle nieuwsbrieven als gelezen"),
                QStringLiteral("checkmark.circle"), std::nullopt, guarded(s, [](Session &s) { s.setUnread(false, s.mails()); })));
    }
    if (s.canRefresh())
        commands.append(fixed(QStringLiteral("refresh"), QStringLiteral("Haal nieuwe post op"), QStringLiteral("arrow.clockwise"),
            keys(KeyMap::Command::refresh), task(s, &Session::refresh)));
    // The one row without a condition, so `make` never returns an empty list. Its callback comes
    // from the caller and takes no session, hence no `guarded`.
    commands.append(fixed(QStringLiteral("settings"), QStringLiteral("Instellingen…"), QStringLiteral("gear"),
        keys(KeyMap::Command::settings), openSettings));
}

// A path of A and B becomes A/B; the prefixes go/ and move/ keep the two rows of one folder apart.
QString joinedId(const Folder &folder)
{
    return folder.id.join(QLatin1Char('/'));
}

// Folders whose rows share a subtitle; without a name the rows show none.
struct FolderGroup {
    std::optional<QString> name;
    QList<Folder> folders;
};

// Without iCloud accounts a single unnamed group is enough, as there is nothing to tell apart.
// Otherwise the unified folders come first, then Tuta, then a group per account: two accounts make
// four groups.
QList<FolderGroup> folderGroups(const Session &s)
{
    if (s.icloudAccounts().isEmpty())
        return {{std::nullopt, s.folders()}};
    FolderGroup unified{std::nullopt, {Folder::unifiedInbox()}};
    if (s.hasFeedFolder())
        unified.folders.append(Folder::unifiedFeed());
    // The list copies `unified`, so the feed has to be appended before this point.
    QList<FolderGroup> groups{unified, {QStringLiteral("Tuta"), s.folders()}};
    // An account with no folders stored gets an empty list from `value`, and its group then adds
    // no rows.
    for (const auto &account : s.icloudAccounts())
        groups.append({account->user(), s.icloudFolders().value(account->user())});
    return groups;
}

void appendGoTo(QList<PaletteCommand> &commands, Session &s)
{
    // The folder on screen is offered only while search results stand in its place.
    const std::optional<Folder> shown = s.searchResults() ? std::nullopt : s.selectedFolder();
    for (const FolderGroup &group : folderGroups(s)) {
        for (const Folder &folder : group.folders) {
            if (shown && folder == *shown)
                continue;
            // The folder is captured by copy, because the groups are temporary and gone by the
            // time the row is run.
            commands.append({QStringLiteral("go/") + joinedId(folder), QStringLiteral("Ga naar ") + folder.displayName(), group.name,
                folderSymbol(folder), std::nullopt, guarded(s, [folder](Session &s) {
                    // The search is emptied before the folder is selected, so that its results do
                    // not stay in the folder's place. Setting the text and reporting the edit go
                    // together, as in `search`.
                    s.setSearchText(QString());
                    s.searchTextEdited();
                    s.selectFolder(folder);
                })});
        }
    }
}

// Names the account the selection belongs to. Outside iCloud that is Tuta, and only when there are
// iCloud accounts to tell it from. For iCloud the user is read from the id of the first selected
// mail in the list on screen; there is no subtitle when no selected mail is listed or its id does
// not parse.
std::optional<QString> moveSubtitle(const Session &s)
{
    if (!s.selectionIsICloud())
        return s.icloudAccounts().isEmpty() ? std::nullopt : std::optional(QStringLiteral("Tuta"));
    const auto &shown = s.searchResults() ? *s.searchResults() : s.mails();
    const auto &selected = s.selectedMailIDs();
    const auto first = std::find_if(shown.cbegin(), shown.cend(), [&](const MailSummary &m) { return selected.contains(m.id); });
    if (first == shown.cend())
        return std::nullopt;
    if (const auto ref = ICloudMail::parse(first->id))
        return ref->user;
    return std::nullopt;
}

void appendMoves(QList<PaletteCommand> &commands, Session &s)
{
    if (!s.canActOnSelection())
        return;
    // Worked out once from the selection and put on every target.
    const std::optional<QString> subtitle = moveSubtitle(s);
    for (const Folder &folder : s.moveTargets())
        commands.append({movePrefix + joinedId(folder), QStringLiteral("Verplaats naar ") + folder.displayName(), subtitle,
            QStringLiteral("folder"), std::nullopt, guarded(s, [folder](Session &s) { s.moveSelected(folder); })});
}

} // namespace

// On equal rank this order is kept, so fixed commands come before folders, and folders before
// moves.
QList<PaletteCommand> make(Session &session, const std::function<void()> &openSettings)
{
    QList<PaletteCommand> commands;
    appendFixed(commands, session, openSettings);
    appendGoTo(commands, session);
    appendMoves(commands, session);
    return commands;
}

// Expects text already trimmed and copies it into the closure, so later typing does not alter the
// search. For factuur the title reads Zoek „factuur” in alle mail.
PaletteCommand search(Session &session, const QString &trimmed)
{
    return {searchId, QStringLiteral("Zoek \u201E") + trimmed + QStringLiteral("\u201D in alle mail"), std::nullopt,
        QStringLiteral("magnifyingglass"), std::nullopt, guarded(session, [trimmed](Session &s) {
            s.setSearchText(trimmed);
            s.searchTextEdited();
        })};
}

} // namespace PaletteCommands
