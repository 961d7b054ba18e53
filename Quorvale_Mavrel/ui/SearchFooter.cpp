#include "ui/SearchFooter.h"

#include "session/Session.h"
#include "tuta/BridgeValue.h"
#include "ui/DateFormats.h"
#include "ui/SessionTask.h"
#include "ui/SessionWatch.h"
#include "ui/Spinner.h"
#include "ui/TextStyles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

SearchFooter::SearchFooter(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_spinner(new Spinner(12, this)), m_status(new QLabel(this)),
      m_extend(new QPushButton(QStringLiteral("Zoek verder terug"), this))
{
    setObjectName(QStringLiteral("searchFooter"));
    setAccessibleName(QStringLiteral("Zoekresultaten"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    m_status->setTextFormat(Qt::PlainText);
    m_status->setFont(TextStyles::callout());
    TextStyles::makeSecondary(m_status);
    TextStyles::makeLink(m_extend);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 6, 12, 6);
    layout->addWidget(m_spinner);
    layout->addWidget(m_status);
    layout->addStretch(1);
    layout->addWidget(m_extend);

    connect(m_extend, &QPushButton::clicked, this, [this] { SessionTask::start(m_session, &Session::extendSearchIndex); });
    auto *watch = new SessionWatch(&m_session, this);
    connect(watch, &SessionWatch::changed, this, &SearchFooter::update);
    update();
}

QString SearchFooter::statusText(qsizetype count, const std::optional<Date> &indexedSince, const QLocale &locale)
{
    QString text = count == 1 ? QStringLiteral("1 resultaat") : QString::number(count) + QStringLiteral(" resultaten");
    if (!indexedSince)
        return text + QStringLiteral(" · index wordt opgebouwd…");
    if (*indexedSince == BridgeValue::distantPast)
        return text + QStringLiteral(" · alle mail doorzocht");
    return text + QStringLiteral(" · doorzocht vanaf ")
         + locale.toString(indexedSince->toDateTime().toLocalTime().date(), DateFormats::longWithoutWeekday(locale));
}

QString SearchFooter::text() const
{
    return m_status->text();
}

void SearchFooter::update()
{
    const auto &results = m_session.searchResults();
    const auto &since = m_session.indexedSince();
    m_spinner->setVisible(m_session.searching());
    m_status->setText(statusText(results ? results->size() : m_session.mails().size(), since));
    const bool extendable = since && *since != BridgeValue::distantPast;
    m_extend->setVisible(extendable);
    if (extendable) {
        const QLocale locale;
        TextStyles::setPlainToolTip(m_extend, QStringLiteral("Tuta's index uitbreiden met een jaar vóór ")
                                                  + locale.toString(since->toDateTime().toLocalTime().date(), DateFormats::monthAndYear(locale)));
    }
}
