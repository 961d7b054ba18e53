#include "ui/LooksLikeNewsletterBar.h"

#include "session/Session.h"
#include "ui/Icons.h"
#include "ui/SessionWatch.h"
#include "ui/TextStyles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

LooksLikeNewsletterBar::LooksLikeNewsletterBar(Session &session, MailSummary mail, QWidget *parent)
    : QWidget(parent), m_session(session), m_mail(std::move(mail)),
      m_move(new QPushButton(QStringLiteral("Naar Nieuwsbrieven"), this)), m_always(new QPushButton(alwaysTitle(m_mail), this))
{
    setObjectName(QStringLiteral("looksLikeNewsletterBar"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    auto *icon = new QLabel(this);
    icon->setPixmap(Icons::symbol(QStringLiteral("newspaper")).pixmap(16, 16));
    auto *label = new QLabel(QStringLiteral("Dit lijkt een nieuwsbrief"), this);
    TextStyles::makeSecondary(label);
    m_move->setAccessibleName(m_move->text());
    m_always->setAccessibleName(m_always->text());
    m_always->setToolTip(alwaysToolTip(m_mail));

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(20, 8, 20, 8);
    layout->addWidget(icon);
    layout->addWidget(label);
    layout->addStretch(1);
    layout->addWidget(m_move);
    layout->addWidget(m_always);

    connect(m_move, &QPushButton::clicked, this, [this] {
        if (m_session.canActOnSelectedMail())
            emit moveToFeedRequested();
    });
    connect(m_always, &QPushButton::clicked, this, [this] { m_session.alwaysToFeed(); });
    auto *watch = new SessionWatch(&m_session, this);
    connect(watch, &SessionWatch::changed, this, &LooksLikeNewsletterBar::update);
    update();
}

QString LooksLikeNewsletterBar::alwaysTitle(const MailSummary &mail)
{
    return TextStyles::verbatimTitle(QStringLiteral("Altijd voor ") + mail.sender());
}

QString LooksLikeNewsletterBar::alwaysToolTip(const MailSummary &mail)
{
    return Qt::convertFromPlainText(QStringLiteral("Mail van ") + mail.senderAddress + QStringLiteral(" gaat voortaan vanzelf naar Nieuwsbrieven"),
                                    Qt::WhiteSpaceNormal);
}

void LooksLikeNewsletterBar::update()
{
    setEnabled(m_session.canActOnSelectedMail());
}
