#pragma once

#include "OpeningSession.h"

#include <QJsonArray>

// A signed-in session showing a Tuta folder's list as fresh, with its unread counter known, for
// the mail actions: the selection opens as the window opens it.
class ActionsSession : public OpeningSession {
protected:
    static constexpr qint64 startCount = 20;

    void SetUp() override
    {
        OpeningSession::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        // Live counter updates of the sign-in arrive first, so they do not replace ours.
        waitUntil([] { return false; }, std::chrono::milliseconds(300));
        showCounted(folder(Folder::Kind::inbox));
    }

    void showCounted(const Folder &shown)
    {
        show(shown);
        session().setUnreadCounters({{shown.id.at(1), startCount}});
        session().cache.store(session().mails(), shown);
    }

    qint64 count(const Folder &counted) const { return session().unread().value(counted.id.at(1), -1); }
    qint64 inboxCount() const { return count(folder(Folder::Kind::inbox)); }

    // The first `n` mails of the shown list with this unread state.
    Session::Mails shownWith(bool unread, qsizetype n) const
    {
        Session::Mails found;
        for (const MailSummary &each : session().mails()) {
            if (each.unread == unread && found.size() < n)
                found.append(each);
        }
        EXPECT_EQ(found.size(), n);
        return found;
    }

    bool lists(const MailSummary &mail) const
    {
        const auto &all = session().mails();
        return std::any_of(all.begin(), all.end(), [&](const MailSummary &each) { return each.id == mail.id; });
    }

    bool cached(const MailSummary &mail, const Folder &in) const
    {
        const auto all = session().cache.mailsFor(in);
        return std::any_of(all.begin(), all.end(), [&](const MailSummary &each) { return each.id == mail.id; });
    }

    std::optional<QString> noticeText() const
    {
        const auto &notice = session().notice();
        return notice ? std::optional<QString>(notice->text) : std::nullopt;
    }

    // The ids a call of the stand-in carried as its first argument.
    static QJsonArray idsArgument(const Session::Mails &mails)
    {
        QJsonArray ids;
        for (const MailSummary &each : mails)
            ids.append(QJsonArray::fromStringList(each.id));
        return ids;
    }

    // Waits (in real time) until every queued server action has ended.
    bool queuesDone() const
    {
        return waitUntil([&] { return session().runningActions == 0; });
    }

    bool loggedStarting(const QString &text) const
    {
        const auto lines = log.lines();
        return std::any_of(lines.begin(), lines.end(), [&](const LogCapture::Line &line) { return line.text.startsWith(text); });
    }

    static MailSummary icloudMail(const QString &user, const QString &folderName, quint32 uid, bool unread = false)
    {
        MailSummary mail;
        mail.id = {QStringLiteral("icloud:") + user + u'/' + folderName, QString::number(uid)};
        mail.subject = QStringLiteral("iCloud ") + QString::number(uid);
        mail.senderAddress = QStringLiteral("ann@voorbeeld.nl");
        mail.received = Date::now();
        mail.unread = unread;
        return mail;
    }
};
