#include "ui/RootView.h"

#include "session/Session.h"
#include "ui/ContentUnavailableView.h"
#include "ui/LoginView.h"
#include "ui/MailView.h"
#include "ui/Spinner.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

using Kind = Session::State::Kind;

bool isLoginKind(int kind)
{
    return kind == int(Kind::loggedOut) || kind == int(Kind::loggingIn) || kind == int(Kind::waitingForSecondFactor);
}

QWidget *startingIndicator(QWidget *parent)
{
    auto *view = new QWidget(parent);
    view->setObjectName(QStringLiteral("starting"));
    auto *spinner = new Spinner(24, view);
    auto *label = new QLabel(QStringLiteral("Tuta starten…"), view);
    label->setTextFormat(Qt::PlainText);
    auto *layout = new QVBoxLayout(view);
    layout->setSpacing(10);
    layout->addStretch(1);
    layout->addWidget(spinner, 0, Qt::AlignHCenter);
    layout->addWidget(label, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return view;
}

} // namespace

RootView::RootView(Session &session, QWidget *parent)
    : QStackedWidget(parent), m_session(session), m_starting(startingIndicator(this)),
      m_failure(new ContentUnavailableView(QStringLiteral("Tuta kon niet starten"), QStringLiteral("exclamationmark.triangle"), {}, this))
{
    setObjectName(QStringLiteral("root"));
    addWidget(m_starting);
    addWidget(m_failure);
    connect(&m_session, &Session::stateChanged, this, &RootView::stateChanged);
    stateChanged();
}

void RootView::stateChanged()
{
    const Session::State &state = m_session.state();
    const int kind = int(state.kind);
    const int last = std::exchange(m_lastKind, kind);
    switch (state.kind) {
    case Kind::starting:
        if (m_session.hasSavedSession)
            showMail(false);
        else
            setCurrentWidget(m_starting);
        break;
    case Kind::resuming:
        showMail(false);
        break;
    case Kind::loggedOut:
    case Kind::loggingIn:
    case Kind::waitingForSecondFactor:
        // Entering the form from elsewhere starts it empty, so no password outlives a sign-in.
        showLogin(!isLoginKind(last));
        break;
    case Kind::loggedIn:
        showMail(last != kind);
        break;
    case Kind::failed:
        m_failure->set(QStringLiteral("Tuta kon niet starten"), QStringLiteral("exclamationmark.triangle"), state.failure);
        setCurrentWidget(m_failure);
        break;
    }
    // A view that is no longer shown goes, so it stops answering the session.
    replace(m_login, currentWidget());
    replace(m_mail, currentWidget());
}

void RootView::showMail(bool anew)
{
    if (m_mail && !anew) {
        setCurrentWidget(m_mail);
        return;
    }
    auto *view = new MailView(m_session, this);
    addWidget(view);
    setCurrentWidget(view);
    replace(m_mail, view);
    m_mail = view;
}

void RootView::showLogin(bool anew)
{
    if (m_login && !anew) {
        setCurrentWidget(m_login);
        return;
    }
    auto *view = new LoginView(m_session, this);
    addWidget(view);
    setCurrentWidget(view);
    replace(m_login, view);
    m_login = view;
}

void RootView::replace(QWidget *old, QWidget *shown)
{
    if (!old || old == shown)
        return;
    removeWidget(old);
    // Deleted now, so the old view no longer answers the session's signals.
    delete old;
}
