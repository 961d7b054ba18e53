#include "ui/actions/SnoozeSheet.h"

#include "model/SnoozeStore.h"
#include "session/Session.h"
#include "ui/TextStyles.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextCharFormat>
#include <QTimeEdit>
#include <QTimeZone>
#include <QVBoxLayout>

namespace {

QDateTime local(Date date)
{
    return date.toDateTime().toTimeZone(QTimeZone::systemTimeZone());
}

QPushButton *button(const QString &title, QWidget *parent)
{
    auto *made = new QPushButton(TextStyles::verbatimTitle(title), parent);
    made->setAccessibleName(title);
    made->setAutoDefault(false);
    return made;
}

} // namespace

SnoozeSheet::SnoozeSheet(Session &session, std::function<void()> dismiss, QWidget *parent)
    : QWidget(parent), m_session(session), m_dismiss(std::move(dismiss)), m_presetRow(new QHBoxLayout),
      m_calendar(new QCalendarWidget(this)), m_time(new QTimeEdit(this)), m_cancel(button(QStringLiteral("Annuleer"), this)),
      m_snooze(button(QStringLiteral("Snooze"), this))
{
    setObjectName(QStringLiteral("snoozeSheet"));
    setFixedWidth(width);
    const Date now = session.now();
    m_presets = SendLater::presets(now, QTimeZone::systemTimeZone());
    m_date = m_presets.isEmpty() ? now.addingSeconds(3600) : m_presets.first().date;

    auto *title = new QLabel(QStringLiteral("Snooze tot…"), this);
    QFont headline = title->font();
    headline.setBold(true);
    title->setFont(headline);

    auto *pickerLabel = new QLabel(QStringLiteral("Ander tijdstip"), this);
    m_calendar->setAccessibleName(QStringLiteral("Ander tijdstip"));
    m_calendar->setGridVisible(false);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_time->setAccessibleName(QStringLiteral("Tijd"));
    m_time->setDisplayFormat(QStringLiteral("HH:mm"));
    // A typed time is taken once the field is left (or Return): a range on the field itself would
    // refuse "14" on its way to 14:32 at 14:00, and every keystroke taken would reset the text.
    // The moment is kept above the lower bound where it is taken instead.
    m_time->setKeyboardTracking(false);
    auto *picker = new QHBoxLayout;
    picker->addWidget(m_calendar, 1);
    picker->addWidget(m_time, 0, Qt::AlignTop);

    auto *note = new QLabel(QStringLiteral("De mail gaat naar de map ") + SnoozeStore::folderName()
                                + QStringLiteral(" en komt dan ongelezen terug in je inbox."),
                            this);
    note->setFont(TextStyles::callout());
    note->setWordWrap(true);
    TextStyles::makeSecondary(note);
    m_snooze->setDefault(true);
    auto *footer = new QHBoxLayout;
    footer->addWidget(note, 1);
    footer->addWidget(m_cancel);
    footer->addWidget(m_snooze);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    layout->addWidget(title);
    layout->addLayout(m_presetRow);
    layout->addWidget(pickerLabel);
    layout->addLayout(picker);
    layout->addLayout(footer);

    connect(m_calendar, &QCalendarWidget::selectionChanged, this, &SnoozeSheet::picked);
    connect(m_time, &QTimeEdit::timeChanged, this, &SnoozeSheet::picked);
    // The calendar keeps Return to itself; there it snoozes as everywhere else in the sheet.
    connect(m_calendar, &QCalendarWidget::activated, this, [this] { snoozeUntil(m_date); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_dismiss(); });
    connect(m_snooze, &QPushButton::clicked, this, [this] { snoozeUntil(m_date); });
    refresh();
}

QList<QPushButton *> SnoozeSheet::presetButtons() const
{
    QList<QPushButton *> buttons;
    for (int i = 0; i < m_presetRow->count(); ++i)
        if (auto *each = qobject_cast<QPushButton *>(m_presetRow->itemAt(i)->widget()))
            buttons.append(each);
    return buttons;
}

void SnoozeSheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refresh();
}

void SnoozeSheet::refresh()
{
    const Date now = m_session.now();
    const QList<SendLater::Preset> presets = SendLater::presets(now, QTimeZone::systemTimeZone());
    if (presets != m_presets || m_presetRow->count() == 0) {
        m_presets = presets;
        rebuildPresets();
    }
    m_minimum = now.addingSeconds(leadSeconds);
    m_date = std::max(m_date, m_minimum);
    showDate();
}

void SnoozeSheet::rebuildPresets()
{
    while (QLayoutItem *item = m_presetRow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const SendLater::Preset &preset : m_presets) {
        QPushButton *each = button(preset.title, this);
        connect(each, &QPushButton::clicked, this, [this, until = preset.date] { snoozeUntil(until); });
        m_presetRow->addWidget(each);
    }
    m_presetRow->addStretch(1);
}

void SnoozeSheet::picked()
{
    if (m_updating)
        return;
    const QDateTime chosen(m_calendar->selectedDate(), m_time->time(), QTimeZone::systemTimeZone());
    m_date = Date::fromDateTime(chosen);
    refresh();
}

void SnoozeSheet::showDate()
{
    m_updating = true;
    const QDateTime shown = local(m_date);
    const QDateTime earliest = local(m_minimum);
    if (m_calendar->minimumDate() != earliest.date())
        greyBefore(earliest.date());
    m_calendar->setMinimumDate(earliest.date());
    m_calendar->setSelectedDate(shown.date());
    m_time->setTime(shown.time());
    m_updating = false;
}

void SnoozeSheet::greyBefore(QDate first)
{
    // The calendar refuses earlier days but draws them as any other; a page shows six weeks.
    m_calendar->setDateTextFormat(QDate(), QTextCharFormat());
    QTextCharFormat past;
    past.setForeground(palette().color(QPalette::Disabled, QPalette::Text));
    for (QDate day = first.addDays(-42); day < first; day = day.addDays(1))
        m_calendar->setDateTextFormat(day, past);
}

void SnoozeSheet::snoozeUntil(Date until)
{
    if (m_done)
        return;
    m_done = true;
    m_session.snoozeSelected(until);
    m_dismiss();
}
