#pragma once

#include "ListFixtures.h"
#include "helpers/QtPrinters.h"
#include "session/Session.h"
#include "support/RunTask.h"

#include <QStringList>
#include <gtest/gtest.h>

// The signed-in window over the demo mailbox, with helpers to show its folders and select its
// mails as a user would: the list loads from the stand-in and an opened mail's details arrive.
class DemoMailFixture : public ListFixtures::SignedInWindowTest {
protected:
    Folder folderNamed(const QString &name) const
    {
        for (const Folder &folder : session().folders())
            if (folder.displayName() == name)
                return folder;
        ADD_FAILURE() << "no folder " << name.toStdString();
        return {};
    }

    // Shows the folder and waits until its list has loaded.
    void show(const QString &folder) const
    {
        session().selectFolder(folderNamed(folder));
        ASSERT_TRUE(waitUntil([this] { return !session().isLoadingList() && !session().listIsStale() && !session().mails().isEmpty(); }));
        drainEvents();
    }

    // Selects the mails at these rows of the shown list; a single one is opened and its details
    // awaited.
    void select(const QList<int> &rows)
    {
        Session::IdSet ids;
        for (int row : rows)
            ids.insert(session().mails().at(row).id);
        session().setSelectedMailIDs(ids);
        if (ids.size() == 1) {
            // The session waits a moment on its own clock before it fetches and marks read.
            const Id id = *ids.cbegin();
            ASSERT_TRUE(waitUntil([this, id] {
                window.harness.clock.advance(std::chrono::milliseconds(10));
                return session().details() && session().detailsFor() == id;
            }));
            window.harness.clock.advance(std::chrono::milliseconds(300));
        }
        drainEvents();
    }

    // The row of the first mail whose unread state is `unread`.
    int firstRow(bool unread) const
    {
        const auto &mails = session().mails();
        for (int i = 0; i < mails.size(); ++i)
            if (mails.at(i).unread == unread)
                return i;
        ADD_FAILURE() << "no such mail";
        return 0;
    }

    // Whether the shown list holds the mail.
    bool listed(const Id &id) const
    {
        const auto &mails = session().mails();
        return std::any_of(mails.cbegin(), mails.cend(), [&](const MailSummary &m) { return m.id == id; });
    }

    // Folder names as go and move ids: "go:Projecten" -> "go/" + its id; other ids unchanged.
    QStringList ids(const QStringList &names) const
    {
        QStringList made;
        for (const QString &name : names) {
            const qsizetype colon = name.indexOf(QLatin1Char(':'));
            if (colon < 0) {
                made.append(name);
                continue;
            }
            const QString prefix = name.left(colon) == QLatin1String("go") ? QStringLiteral("go/") : QStringLiteral("move/");
            made.append(prefix + folderNamed(name.mid(colon + 1)).id.join(QLatin1Char('/')));
        }
        return made;
    }
};
