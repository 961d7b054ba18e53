#include "ui/detail/MailDetailView.h"

#include "session/Session.h"
#include "ui/Avatar.h"
#include "ui/Icons.h"
#include "ui/LooksLikeNewsletterBar.h"
#include "ui/Spinner.h"
#include "ui/TextStyles.h"
#include "ui/body/ExternalLink.h"
#include "ui/body/MailBodyView.h"
#include "ui/detail/AttachmentStrip.h"
#include "ui/detail/PrivacyBanner.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

QLabel *plainLabel(QWidget *parent, bool selectable)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (selectable)
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QPushButton *linkButton(const QString &title, QWidget *parent)
{
    auto *button = new QPushButton(Icons::symbol(QStringLiteral("envelope.badge.minus")), title, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setAccessibleName(title);
    button->setFont(TextStyles::callout());
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, palette.color(QPalette::Link));
    button->setPalette(palette);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; text-align: left; }"));
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

} // namespace

MailDetailView::MailDetailView(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_avatar(new Avatar(36, this)), m_subject(plainLabel(this, true)),
      m_sender(plainLabel(this, true)), m_date(plainLabel(this, false)),
      m_unsubscribe(linkButton(QStringLiteral("Afmelden voor deze nieuwsbrief"), this)),
      m_bodyUnsubscribe(linkButton(QStringLiteral("Afmelden via de link in de mail"), this)), m_to(new QLabel(this)),
      m_cc(new QLabel(this)), m_attachments(new AttachmentStrip(session, this)), m_content(new QStackedWidget(this)),
      m_bodyPage(new QWidget), m_banner(new PrivacyBanner)
{
    setObjectName(QStringLiteral("mailDetail"));
    m_waiting = makeWaiting();
    m_loading = makeLoading();

    auto *bodyLayout = new QVBoxLayout(m_bodyPage);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    // The newsletter suggestion bar, when one applies, goes first, above the banner.
    bodyLayout->addWidget(m_banner);
    m_content->addWidget(m_bodyPage);
    m_content->addWidget(m_waiting);
    m_content->addWidget(m_loading);

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeHeader());
    layout->addWidget(divider);
    layout->addWidget(m_content, 1);

    connect(m_banner, &PrivacyBanner::loadRequested, this, &MailDetailView::loadRemoteContent);
    connect(m_unsubscribe, &QPushButton::clicked, &m_session, &Session::unsubscribe);
    connect(m_bodyUnsubscribe, &QPushButton::clicked, this, [this] {
        if (const MailDetails *details = m_mail ? detailsOf(m_session, m_mail->id) : nullptr; details && details->bodyUnsubscribe)
            openExternalLink(*details->bodyUnsubscribe);
    });
    for (auto change : {&Session::detailsChanged, &Session::detailsForChanged, &Session::waitingForConnectionChanged,
             &Session::isOfflineChanged, &Session::selectedFolderChanged, &Session::feedChanged})
        connect(&m_session, change, this, &MailDetailView::refresh);
}

QWidget *MailDetailView::makeHeader()
{
    auto *header = new QWidget(this);
    m_subject->setFont(TextStyles::title2());
    // A screen reader reads the label's text as its name; the description says what it is.
    m_subject->setAccessibleDescription(QStringLiteral("Onderwerp"));
    QFont medium = m_sender->font();
    medium.setWeight(QFont::Medium);
    m_sender->setFont(medium);
    m_sender->setAccessibleDescription(QStringLiteral("Afzender"));
    TextStyles::makeSecondary(m_date);
    m_date->setWordWrap(false);
    for (QLabel *line : {m_to, m_cc}) {
        line->setTextFormat(Qt::RichText);
        line->setWordWrap(true);
        line->setTextInteractionFlags(Qt::TextSelectableByMouse);
        line->setOpenExternalLinks(false);
    }
    m_to->setAccessibleDescription(QStringLiteral("Aan"));
    m_cc->setAccessibleDescription(QStringLiteral("Cc"));

    auto *senderLine = new QHBoxLayout;
    senderLine->setSpacing(10);
    senderLine->addWidget(m_avatar, 0, Qt::AlignVCenter);
    senderLine->addWidget(m_sender, 1, Qt::AlignVCenter);
    senderLine->addWidget(m_date, 0, Qt::AlignVCenter);

    auto *layout = new QVBoxLayout(header);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(6);
    layout->addWidget(m_subject);
    layout->addLayout(senderLine);
    layout->addWidget(m_unsubscribe);
    layout->addWidget(m_bodyUnsubscribe);
    layout->addWidget(m_to);
    layout->addWidget(m_cc);
    layout->addWidget(m_attachments);
    return header;
}

QWidget *MailDetailView::makeWaiting()
{
    auto *page = new QWidget;
    m_waitingPreview = plainLabel(page, false);
    m_waitingPreview->setAlignment(Qt::AlignCenter);
    TextStyles::makeSecondary(m_waitingPreview);
    m_offline = new QLabel(QStringLiteral("Wordt geladen zodra er verbinding is"), page);
    m_offline->setFont(TextStyles::callout());
    QPalette tertiary = m_offline->palette();
    QColor dim = tertiary.color(QPalette::WindowText);
    dim.setAlphaF(0.35);
    tertiary.setColor(QPalette::WindowText, dim);
    m_offline->setPalette(tertiary);
    m_waitingSpinner = new Spinner(16, page);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);
    layout->addStretch(1);
    layout->addWidget(m_waitingPreview, 0, Qt::AlignHCenter);
    layout->addWidget(m_offline, 0, Qt::AlignHCenter);
    layout->addWidget(m_waitingSpinner, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return page;
}

QWidget *MailDetailView::makeLoading()
{
    auto *page = new QWidget;
    m_loadingPreview = plainLabel(page, true);
    TextStyles::makeSecondary(m_loadingPreview);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(12);
    layout->addWidget(m_loadingPreview);
    layout->addWidget(new Spinner(16, page), 0, Qt::AlignLeft);
    layout->addStretch(1);
    return page;
}

const MailDetails *MailDetailView::detailsOf(const Session &session, const Id &mail)
{
    const auto &details = session.details();
    const auto &owner = session.detailsFor();
    return details && owner && *owner == mail ? &*details : nullptr;
}

bool MailDetailView::showsNewsletterBar(const MailDetails &details, const MailSummary &mail,
    const std::optional<Folder> &folder, const Feed &feed)
{
    return details.looksLikeNewsletter && !mail.isNewsletter && !(folder && folder->isFeed())
        && !feed.keepInInbox.contains(mail.senderAddress.toLower());
}

QString MailDetailView::addressLine(const QString &label, const QList<Address> &addresses, const QColor &labelColour)
{
    QStringList shown;
    for (const Address &address : addresses)
        shown.append(address.display().toHtmlEscaped());
    const QString colour = QStringLiteral("rgba(%1, %2, %3, %4)")
                               .arg(labelColour.red())
                               .arg(labelColour.green())
                               .arg(labelColour.blue())
                               .arg(labelColour.alphaF());
    return QStringLiteral("<span style=\"color: ") + colour + QStringLiteral("\">") + label.toHtmlEscaped()
        + QStringLiteral(": </span>") + shown.join(QStringLiteral(", "));
}

QString MailDetailView::senderText(const MailSummary &mail)
{
    return mail.senderName.isEmpty() ? mail.senderAddress
                                     : mail.senderName + QStringLiteral(" <") + mail.senderAddress + QLatin1Char('>');
}

QString MailDetailView::dateText(const Date &received)
{
    const QDateTime local = received.toDateTime().toLocalTime();
    const QLocale locale;
    return locale.toString(local.date(), QStringLiteral("d MMM yyyy")) + QLatin1Char(' ')
        + locale.toString(local.time(), QLocale::ShortFormat);
}

void MailDetailView::display(const MailSummary &mail)
{
    if (m_mail && m_mail->id != mail.id)
        m_allowRemoteContent = false;
    m_mail = mail;
    m_subject->setText(mail.subject.isEmpty() ? QStringLiteral("(geen onderwerp)") : mail.subject);
    m_sender->setText(senderText(mail));
    m_avatar->setPerson(mail.senderName, mail.senderAddress);
    m_date->setText(dateText(mail.received));
    refresh();
}

void MailDetailView::reset()
{
    m_mail.reset();
    m_allowRemoteContent = false;
    if (m_body)
        m_body->forget();
}

// The web view starts with the first body: a window that shows no mail needs no page.
MailBodyView *MailDetailView::bodyView()
{
    if (!m_body) {
        m_body = new MailBodyView(m_bodyPage);
        m_bodyPage->layout()->addWidget(m_body);
        static_cast<QVBoxLayout *>(m_bodyPage->layout())->setStretchFactor(m_body, 1);
        m_body->setOnShown([this] { m_session.mailShown(); });
    }
    return m_body;
}

MailDetailView::Content MailDetailView::content() const
{
    if (m_content->currentWidget() == m_bodyPage)
        return Content::body;
    return m_content->currentWidget() == m_waiting ? Content::waiting : Content::loading;
}

void MailDetailView::loadRemoteContent()
{
    m_allowRemoteContent = true;
    refresh();
}

QColor MailDetailView::secondaryColour() const
{
    QColor colour = palette().color(QPalette::WindowText);
    colour.setAlphaF(0.6); // as the secondary labels
    return colour;
}

void MailDetailView::refresh()
{
    if (!m_mail)
        return;
    const MailSummary &mail = *m_mail;
    const MailDetails *details = detailsOf(m_session, mail.id);

    const bool unsubscribe = details && details->unsubscribe;
    m_unsubscribe->setVisible(unsubscribe);
    const bool bodyLink = details && !unsubscribe && details->bodyUnsubscribe && details->looksLikeNewsletter;
    m_bodyUnsubscribe->setVisible(bodyLink);
    if (bodyLink)
        TextStyles::setPlainToolTip(m_bodyUnsubscribe, details->bodyUnsubscribe->host());
    m_to->setVisible(details && !details->to.isEmpty());
    if (details && !details->to.isEmpty())
        m_to->setText(addressLine(QStringLiteral("Aan"), details->to, secondaryColour()));
    m_cc->setVisible(details && !details->cc.isEmpty());
    if (details && !details->cc.isEmpty())
        m_cc->setText(addressLine(QStringLiteral("Cc"), details->cc, secondaryColour()));
    m_attachments->setVisible(details && !details->attachments.isEmpty());
    if (details && !details->attachments.isEmpty())
        m_attachments->display(details->attachments);

    const QString preview = mail.preview.value_or(QString());
    showNewsletterBar(details && showsNewsletterBar(*details, mail, m_session.selectedFolder(), m_session.feed()));
    if (details) {
        const bool reading = m_session.selectedFolder() && m_session.selectedFolder()->isFeed();
        m_banner->setVisible(details->hasExternalContent && !m_allowRemoteContent);
        if (m_banner->isVisibleTo(m_bodyPage))
            m_banner->display(*details);
        m_content->setCurrentWidget(m_bodyPage);
        bodyView()->display(details->html, m_allowRemoteContent, reading, mail.id);
    } else if (m_session.waitingForConnection() && *m_session.waitingForConnection() == mail.id) {
        m_waitingPreview->setText(preview);
        m_waitingPreview->setVisible(!preview.isEmpty());
        m_offline->setVisible(m_session.isOffline());
        m_waitingSpinner->setVisible(!m_session.isOffline());
        m_content->setCurrentWidget(m_waiting);
    } else {
        m_loadingPreview->setText(preview);
        m_loadingPreview->setVisible(!preview.isEmpty());
        m_content->setCurrentWidget(m_loading);
    }
}

// A bar belongs to one mail: another mail gets a bar of its own.
void MailDetailView::showNewsletterBar(bool shown)
{
    if (m_newsletterBar && (!shown || m_newsletterBarFor != m_mail->id)) {
        delete m_newsletterBar;
        m_newsletterBar = nullptr;
    }
    if (!shown || m_newsletterBar)
        return;
    m_newsletterBar = new LooksLikeNewsletterBar(m_session, *m_mail, m_bodyPage);
    m_newsletterBarFor = m_mail->id;
    connect(m_newsletterBar, &LooksLikeNewsletterBar::moveToFeedRequested, this, [&session = m_session] {
        session.removeSelection(QStringLiteral("to feed"), QStringLiteral("Naar Nieuwsbrieven verplaatsen"), QStringLiteral("Naar Nieuwsbrieven"),
            false, [&session](Session::Mails mails) { return session.moveToFeedOnServer(std::move(mails)); });
    });
    static_cast<QVBoxLayout *>(m_bodyPage->layout())->insertWidget(0, m_newsletterBar);
}
