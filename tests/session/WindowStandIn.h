#pragma once

#include "Session.h"
#include "async/Spawn.h"

#include <QObject>
#include <QPointer>

// What the main window does with the session, for tests of the session alone: on a change of
// the folder it shows the folder's cached list, clears selection, error and search and loads
// the list; on a change of the single selection it opens the mail.
class WindowStandIn : public QObject {
public:
    explicit WindowStandIn(Session &session) : m_session(&session)
    {
        connect(&session, &Session::selectedFolderChanged, this, &WindowStandIn::folderChanged);
        connect(&session, &Session::selectionChanged, this, &WindowStandIn::selectionChanged);
    }

    int folderChanges = 0;

private:
    void folderChanged()
    {
        ++folderChanges;
        Session &session = *m_session;
        const auto folder = session.selectedFolder();
        session.setMails(folder ? session.cache.mailsFor(*folder) : Session::Mails());
        session.setSelectedMailIDs({});
        session.setListError(std::nullopt);
        session.setSearchText(QString());
        session.wantsSelection = true;
        session.selectWantedMail();
        run(&Session::loadList);
    }

    void selectionChanged()
    {
        if (m_session->selectedMailIDs().size() == 1)
            run(&Session::openSelectedMail);
    }

    void run(QCoro::Task<> (Session::*member)())
    {
        Async::spawn([session = m_session, member]() -> QCoro::Task<> {
            if (session)
                co_await (session.data()->*member)();
        }, m_session.data());
    }

    QPointer<Session> m_session;
};
