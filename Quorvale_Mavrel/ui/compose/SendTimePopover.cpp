#include "ui/compose/SendTimePopover.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

SendTimePopover::SendTimePopover(QWidget *parent)
    : QDialog(parent, Qt::Popup), m_calendar(new QCalendarWidget(this)), m_time(new QTimeEdit(this)),
      m_plan(new QPushButton(QStringLiteral("Plan in"), this))
{
    setAccessibleName(QStringLiteral("Verstuur op"));
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    m_calendar->setAccessibleName(QStringLiteral("Datum"));
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    layout->addWidget(m_calendar);
    auto *timeRow = new QHBoxLayout;
    auto *label = new QLabel(QStringLiteral("Verstuur op"), this);
    label->setBuddy(m_time);
    m_time->setAccessibleName(QStringLiteral("Verstuur op"));
    m_time->setDisplayFormat(QStringLiteral("HH:mm"));
    // A typed time is taken once the field is left (or on Return), and the field has no range of
    // its own: either would spoil typing, as a bound of 14:02 refuses "14" on its way to 14:30.
    m_time->setKeyboardTracking(false);
    timeRow->addStretch(1);
    timeRow->addWidget(label);
    timeRow->addWidget(m_time);
    layout->addLayout(timeRow);
    m_plan->setAccessibleName(m_plan->text());
    m_plan->setDefault(true);
    layout->addWidget(m_plan, 0, Qt::AlignRight);

    // The calendar keeps Return for itself; here it plans, as everywhere else in the popover.
    if (auto *days = m_calendar->findChild<QAbstractItemView *>())
        days->installEventFilter(this);
    const auto changed = [this] {
        if (m_setting)
            return;
        keepAboveBound();
        emit valueChanged(value());
    };
    connect(m_calendar, &QCalendarWidget::selectionChanged, this, changed);
    connect(m_time, &QTimeEdit::timeChanged, this, changed);
    connect(m_plan, &QPushButton::clicked, this, &SendTimePopover::plan);
}

void SendTimePopover::popUp(QWidget *anchor, Date value, Date minimum)
{
    const QDateTime shown = value.toDateTime().toLocalTime();
    m_setting = true;
    m_minimum = minimum.toDateTime().toLocalTime();
    m_calendar->setMinimumDate(m_minimum.date());
    m_calendar->setSelectedDate(shown.date());
    m_time->setTime(shown.time());
    m_setting = false;
    keepAboveBound();
    adjustSize();
    const QPoint corner = anchor->mapToGlobal(QPoint(anchor->width(), 0));
    move(corner.x() - width(), corner.y() - height() - 4);
    show();
    m_time->setFocus();
}

void SendTimePopover::keepAboveBound()
{
    // The calendar refuses the days before the bound's own; on that day an earlier time becomes the bound's.
    if (QDateTime(m_calendar->selectedDate(), m_time->time()) >= m_minimum)
        return;
    m_setting = true;
    m_time->setTime(m_minimum.time());
    m_setting = false;
}

Date SendTimePopover::value() const
{
    return Date::fromDateTime(QDateTime(m_calendar->selectedDate(), m_time->time()));
}

bool SendTimePopover::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            plan();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void SendTimePopover::plan()
{
    const Date at = value();
    hide();
    emit planned(at);
}
