#include "ui/compose/SendLaterButton.h"

#include "model/SendLater.h"
#include "ui/Icons.h"
#include "ui/TextStyles.h"

#include <QMenu>
#include <QTimeZone>

SendLaterButton::SendLaterButton(std::function<Date()> now, QWidget *parent)
    : QToolButton(parent), m_now(std::move(now)), m_menu(new QMenu(this))
{
    setText(QStringLiteral("Later"));
    setAccessibleName(QStringLiteral("Later"));
    setIcon(Icons::symbol(QStringLiteral("clock")));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setAutoRaise(true);
    setPopupMode(QToolButton::InstantPopup);
    setMenu(m_menu);
    connect(m_menu, &QMenu::aboutToShow, this, &SendLaterButton::fillMenu);
}

void SendLaterButton::fillMenu()
{
    m_menu->clear();
    for (const SendLater::Preset &preset : SendLater::presets(m_now(), QTimeZone::systemTimeZone())) {
        const Date at = preset.date;
        m_menu->addAction(TextStyles::verbatimTitle(preset.title), this, [this, at] { emit presetChosen(at); });
    }
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("Kies tijdstip…"), this, &SendLaterButton::pickTime);
}
