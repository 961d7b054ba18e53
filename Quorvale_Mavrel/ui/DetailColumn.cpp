#include "ui/DetailColumn.h"

#include "session/Session.h"
#include "ui/ContentUnavailableView.h"
#include "ui/detail/MailDetailView.h"
#include "ui/detail/QuickLookDialog.h"

#include <QLocale>

DetailColumn::DetailColumn(Session &session, QWidget *parent)
    : QStackedWidget(parent), m_session(session),
      m_empty(new ContentUnavailableView(QStringLiteral("Geen bericht geselecteerd"), QStringLiteral("envelope"), {}, this)),
      m_mail(new MailDetailView(session, this)), m_quickLook(new QuickLookDialog(session, this))
{
    setObjectName(QStringLiteral("detail"));
    addWidget(m_empty);
    addWidget(m_mail);
    connect(&m_session, &Session::errorChanged, this, &DetailColumn::refresh);
    connect(&m_session, &Session::selectionChanged, this, &DetailColumn::refresh);
    connect(&m_session, &Session::mailsChanged, this, &DetailColumn::refresh);
    connect(&m_session, &Session::searchResultsChanged, this, &DetailColumn::refresh);
    refresh();
}

QString DetailColumn::selectionTitle(qsizetype count)
{
    return QLocale().toString(count) + QStringLiteral(" berichten geselecteerd");
}

void DetailColumn::refresh()
{
    if (const auto &error = m_session.error()) {
        m_empty->set(QStringLiteral("Laden mislukt"), QStringLiteral("exclamationmark.triangle"), *error);
        setCurrentWidget(m_empty);
    } else if (const auto mail = m_session.selectedMail()) {
        m_mail->display(*mail);
        setCurrentWidget(m_mail);
        return;
    } else if (m_session.selectedMailIDs().size() < 2) {
        m_empty->set(QStringLiteral("Geen bericht geselecteerd"), QStringLiteral("envelope"));
        setCurrentWidget(m_empty);
    } else {
        m_empty->set(selectionTitle(m_session.selectedMailIDs().size()), QStringLiteral("tray.full"));
        setCurrentWidget(m_empty);
    }
    // Whatever shows instead, the next mail starts fresh.
    m_mail->reset();
}
