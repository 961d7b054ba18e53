#include "ui/detail/PrivacyBanner.h"

#include "model/MailDetails.h"
#include "ui/Icons.h"
#include "ui/TextStyles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

QString counted(qint64 number, const QString &singular, const QString &plural)
{
    return QString::number(number) + QLatin1Char(' ') + (number == 1 ? singular : plural);
}

} // namespace

PrivacyBanner::PrivacyBanner(QWidget *parent)
    : QWidget(parent), m_icon(new QLabel(this)), m_text(new QLabel(this)), m_button(new QPushButton(this))
{
    setObjectName(QStringLiteral("privacyBanner"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Window).darker(104));
    setPalette(palette);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    TextStyles::makeSecondary(m_text);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(20, 8, 20, 8);
    layout->addWidget(m_icon);
    layout->addWidget(m_text, 1);
    layout->addWidget(m_button);
    connect(m_button, &QPushButton::clicked, this, &PrivacyBanner::loadRequested);
}

QString PrivacyBanner::summary(qint64 remoteImages, qint64 trackers, qint64 cleanedLinks)
{
    QString text = counted(std::max<qint64>(remoteImages, 1), QStringLiteral("externe afbeelding geblokkeerd"),
        QStringLiteral("externe afbeeldingen geblokkeerd"));
    if (trackers > 0)
        text += QStringLiteral(", waarvan ") + counted(trackers, QStringLiteral("tracker"), QStringLiteral("trackers"));
    if (cleanedLinks > 0)
        text += QStringLiteral(" \u00B7 ") + counted(cleanedLinks, QStringLiteral("link"), QStringLiteral("links"))
            + QStringLiteral(" opgeschoond");
    return text;
}

QString PrivacyBanner::symbol(qint64 trackers)
{
    return trackers >= 1 ? QStringLiteral("hand.raised.fill") : QStringLiteral("eye.slash");
}

QString PrivacyBanner::buttonTitle(qint64 trackers)
{
    return trackers >= 1 ? QStringLiteral("Toch laden (ook trackers)") : QStringLiteral("Laden");
}

QString PrivacyBanner::toolTip(qint64 cleanedLinks)
{
    if (cleanedLinks < 1)
        return {};
    return QStringLiteral("Uit ") + counted(cleanedLinks, QStringLiteral("link"), QStringLiteral("links"))
        + QStringLiteral(" zijn volgcodes (utm_, fbclid, \u2026) gehaald.");
}

void PrivacyBanner::display(const MailDetails &details)
{
    m_symbolName = symbol(details.trackers);
    m_icon->setPixmap(Icons::symbol(m_symbolName).pixmap(16, 16));
    m_text->setText(summary(details.remoteImages, details.trackers, details.cleanedLinks));
    TextStyles::setPlainToolTip(m_text, toolTip(details.cleanedLinks));
    TextStyles::setPlainToolTip(m_icon, toolTip(details.cleanedLinks));
    m_button->setText(buttonTitle(details.trackers));
    m_button->setAccessibleName(m_button->text());
}
