#include "ui/ListStatusBar.h"

#include "session/Session.h"
#include "ui/Icons.h"
#include "ui/ProgressLabel.h"
#include "ui/SessionTask.h"
#include "ui/SessionWatch.h"
#include "ui/TextStyles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

ListStatusBar::ListStatusBar(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_errorRow(new QWidget(this)), m_errorText(new QLabel(m_errorRow)),
      m_retry(new QPushButton(QStringLiteral("Opnieuw"), m_errorRow)), m_updatingRow(new ProgressLabel(QStringLiteral("Bijwerken…"), TextStyles::caption(), 4, this))
{
    setObjectName(QStringLiteral("listStatusBar"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    auto *icon = new QLabel(m_errorRow);
    icon->setPixmap(Icons::symbol(QStringLiteral("exclamationmark.triangle")).pixmap(14, 14));
    m_errorText->setTextFormat(Qt::PlainText);
    m_errorText->setWordWrap(true);
    m_errorText->setFont(TextStyles::callout());
    m_errorText->setMaximumHeight(2 * m_errorText->fontMetrics().lineSpacing() + 2);
    TextStyles::makeSecondary(m_errorText);
    TextStyles::makeLink(m_retry);
    auto *errorLayout = new QHBoxLayout(m_errorRow);
    errorLayout->setContentsMargins(10, 6, 10, 6);
    errorLayout->setSpacing(8);
    errorLayout->addWidget(icon);
    errorLayout->addWidget(m_errorText, 1);
    errorLayout->addWidget(m_retry);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_errorRow);
    layout->addWidget(m_updatingRow);

    connect(m_retry, &QPushButton::clicked, this, [this] { SessionTask::start(m_session, &Session::loadList); });
    auto *watch = new SessionWatch(&m_session, this);
    connect(watch, &SessionWatch::changed, this, &ListStatusBar::update);
    update();
}

ListStatusBar::Form ListStatusBar::form(bool hasError, bool stale, bool offline, bool listEmpty)
{
    if (hasError)
        return Form::error;
    if (stale && !offline && !listEmpty)
        return Form::updating;
    return Form::none;
}

void ListStatusBar::update()
{
    const auto &error = m_session.listError();
    m_form = form(error.has_value(), m_session.listIsStale(), m_session.isOffline(), m_session.mails().isEmpty());
    if (error)
        m_errorText->setText(*error);
    m_errorRow->setVisible(m_form == Form::error);
    m_updatingRow->setVisible(m_form == Form::updating);
    setVisible(m_form != Form::none);
}
