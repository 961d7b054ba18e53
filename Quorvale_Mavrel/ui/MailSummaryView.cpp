#include "ui/MailSummaryView.h"

#include "ui/TextStyles.h"

#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

namespace {

QLabel *plainLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

MailSummaryView::MailSummaryView(QWidget *parent)
    : QWidget(parent), m_subject(plainLabel(this)), m_sender(plainLabel(this)), m_date(plainLabel(this)), m_preview(plainLabel(this))
{
    setObjectName(QStringLiteral("mailSummary"));
    m_subject->setFont(TextStyles::title3());
    TextStyles::makeSecondary(m_date);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(6);
    layout->addWidget(m_subject);
    layout->addWidget(m_sender);
    layout->addWidget(m_date);
    layout->addSpacing(12);
    layout->addWidget(m_preview);
    layout->addStretch(1);
}

void MailSummaryView::display(const MailSummary &mail)
{
    m_subject->setText(mail.subject.isEmpty() ? QStringLiteral("(geen onderwerp)") : mail.subject);
    m_sender->setText(mail.senderName.isEmpty() ? mail.senderAddress
                                                : mail.senderName + QStringLiteral(" <") + mail.senderAddress + QLatin1Char('>'));
    m_date->setText(QLocale().toString(mail.received.toDateTime().toLocalTime(), QLocale::LongFormat));
    m_preview->setText(mail.preview.value_or(QString()));
}
