#include "Session.h"

#include "ErrorText.h"
#include "model/QuoteDateStyle.h"
#include "platform/Notifier.h"
#include "support/Logging.h"

#include <QPointer>
#include <algorithm>

using namespace std::chrono_literals;

namespace {

// The wake alarm never waits longer than this: a later wake time is reached in steps, and a
// changed wall clock is noticed within one step.
constexpr double longestWait = 300;
constexpr double shortestWait = 1;

// Every change of the list goes through the observed property, so the rows follow it.
void record(Session &session, const Id &mailId, Date until, const std::optional<QString> &messageId)
{
    SnoozeStore snoozes = session.snoozes();
    snoozes.snooze(mailId, until, messageId);
    session.setSnoozes(std::move(snoozes));
}

void drop(Session &session, const Id &mailId)
{
    SnoozeStore snoozes = session.snoozes();
    snoozes.remove(mailId);
    session.setSnoozes(std::move(snoozes));
}

std::optional<Folder> inboxOf(const Session::Folders &folders)
{
    const auto found = std::find_if(folders.cbegin(), folders.cend(), [](const Folder &each) { return each.kind == Folder::Kind::inbox; });
    return found == folders.cend() ? std::nullopt : std::optional<Folder>(*found);
}

bool isTuta(const SnoozeStore::Entry &entry)
{
    return !ICloudMail::parse(entry.mailId);
}

} // namespace

void Session::snoozeSelected(Date until)
{
    if (!canActOnSelection())
        return;
    if (m_selectedFolder && m_selectedFolder->isLater()) {
        startTask(&Session::resnooze, selectedMails(), until);
        return;
    }
    // Weekday, day, month, hour and minute, as the user's locale arranges them.
    const QuoteDateStyle moment(QLocale(), QTimeZone::systemTimeZone(), u"EEEEdMMMjmm");
    removeSelection(QStringLiteral("snooze"), QStringLiteral("Snoozen"), QStringLiteral("Terug op ") + moment.format(until), false,
        [this, until](Mails mails) { return snoozeOnServer(std::move(mails), until); });
}

QCoro::Task<> Session::resnooze(Mails mails, Date until)
{
    const QPointer<Session> self(this);
    for (const MailSummary &each : mails) {
        std::optional<QString> messageId;
        const auto parsed = ICloudMail::parse(each.id);
        if (const auto account = parsed ? icloudAccount(parsed->user) : nullptr) {
            std::exception_ptr failure;
            try {
                messageId = co_await account->messageId(each.id);
            } catch (...) {
                failure = std::current_exception();
            }
            if (!self)
                co_return;
            if (failure) {
                report(failure, QStringLiteral("snooze"));
                co_return;
            }
        }
        record(*this, each.id, until, messageId);
    }
    scheduleWake();
}

QCoro::Task<> Session::snoozeOnServer(Mails mails, Date until)
{
    const QPointer<Session> self(this);
    if (const auto parsed = ICloudMail::parse(mails.first().id)) {
        const auto account = icloudAccount(parsed->user);
        if (!account)
            throw IMAPClient::Failure(QStringLiteral("Account niet gevonden"));
        const Folder later = co_await ensureICloudFolder(SnoozeStore::folderName(), account);
        // Each mail is moved and recorded in turn: those before a failure stay snoozed.
        for (const MailSummary &each : mails) {
            const auto snoozed = co_await account->snooze(each.id, later);
            if (!snoozed)
                throw IMAPClient::Failure(QStringLiteral("Deze mail heeft geen Message-ID; snoozen kan niet"));
            if (!self)
                co_return;
            record(*this, snoozed->id, until, snoozed->messageId);
        }
        scheduleWake();
        co_return;
    }
    const Folder later = co_await mail->laterFolder();
    if (!self)
        co_return;
    if (!m_folders.contains(later)) {
        Folders folders = co_await mail->folders();
        if (!self)
            co_return;
        setFolders(std::move(folders));
    }
    co_await mail->move(mails, later);
    if (!self)
        co_return;
    // A move keeps a Tuta mail's id.
    for (const MailSummary &each : mails)
        record(*this, each.id, until, std::nullopt);
    scheduleWake();
}

void Session::scheduleWake()
{
    wakeTimer.reset();
    const auto next = m_snoozes.next();
    if (!next)
        return;
    const double seconds = std::clamp(next->secondsSince(now()), shortestWait, longestWait);
    const QPointer<Session> self(this);
    wakeTimer = clock().schedule(std::chrono::duration_cast<Clock::Duration>(std::chrono::duration<double>(seconds)), [self] {
        if (self)
            self->startTask(&Session::wakeSnoozed);
    });
}

QCoro::Task<> Session::wakeSnoozed()
{
    // The run in progress sets the alarm again when it ends.
    if (waking)
        co_return;
    waking = true;
    const QPointer<Session> self(this);
    co_await wakeICloudSnoozed();
    if (!self)
        co_return;
    const auto due = [this] { return m_snoozes.due(now()); };
    const auto tutaDue = due();
    const std::optional<Folder> inbox = inboxOf(m_folders);
    if (m_state == State::Kind::loggedIn && std::any_of(tutaDue.cbegin(), tutaDue.cend(), isTuta) && inbox) {
        std::optional<Folder> later;
        try {
            later = co_await mail->laterFolder();
        } catch (...) {
        }
        if (!self)
            co_return;
        if (later) {
            for (const SnoozeStore::Entry &entry : due()) {
                if (!isTuta(entry))
                    continue;
                std::optional<MailSummary> woken;
                std::exception_ptr failure;
                try {
                    woken = co_await mail->wake(entry.mailId, *later, *inbox);
                } catch (...) {
                    failure = std::current_exception();
                }
                if (!self)
                    co_return;
                if (failure) {
                    qCWarning(logSession, "wake failed: %s", qUtf8Printable(errorText(failure)));
                    continue;
                }
                if (woken)
                    notifier->post(*woken);
                drop(*this, entry.mailId);
            }
            qCInfo(logSession, "woke snoozed mails");
        }
    }
    scheduleWake();
    waking = false;
}

QCoro::Task<> Session::wakeICloudSnoozed()
{
    const QPointer<Session> self(this);
    for (const SnoozeStore::Entry &entry : m_snoozes.due(now())) {
        const auto parsed = ICloudMail::parse(entry.mailId);
        if (!parsed)
            continue;
        const auto account = icloudAccount(parsed->user);
        if (!account) {
            // The account is gone; its mail stays in "Later" on the server.
            drop(*this, entry.mailId);
            continue;
        }
        const std::optional<Folder> inbox = inboxOf(m_icloudFolders.value(parsed->user));
        if (!inbox)
            continue;
        if (entry.messageId) {
            std::optional<MailSummary> woken;
            std::exception_ptr failure;
            try {
                const Folder later = co_await ensureICloudFolder(SnoozeStore::folderName(), account);
                woken = co_await account->wake(*entry.messageId, later, *inbox);
            } catch (...) {
                failure = std::current_exception();
            }
            if (!self)
                co_return;
            if (failure) {
                qCWarning(logSession, "icloud wake failed: %s", qUtf8Printable(errorText(failure)));
                continue;
            }
            if (woken)
                notifier->post(*woken);
        }
        drop(*this, entry.mailId);
        qCInfo(logSession, "icloud: woke a snoozed mail");
        if (m_selectedFolder && (m_selectedFolder->icloudUser() == parsed->user || m_selectedFolder->isUnified())) {
            co_await loadList();
            if (!self)
                co_return;
        }
    }
}
