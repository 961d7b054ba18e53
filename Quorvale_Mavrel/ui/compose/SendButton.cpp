#include "ui/compose/SendButton.h"

#include "ui/Spinner.h"

namespace {

const QString title = QStringLiteral("Verstuur");

} // namespace

SendButton::SendButton(QWidget *parent) : QPushButton(title, parent), m_spinner(new Spinner(14, this))
{
    setAccessibleName(title);
    m_spinner->hide();
}

void SendButton::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    if (busy)
        m_titleSize = QPushButton::sizeHint();
    m_busy = busy;
    setText(busy ? QString() : title);
    m_spinner->setVisible(busy);
}

QSize SendButton::sizeHint() const
{
    // The title's size even while the indicator shows.
    return m_busy ? m_titleSize : QPushButton::sizeHint();
}

void SendButton::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    const QSize side = m_spinner->sizeHint();
    m_spinner->setGeometry(QRect(QPoint((width() - side.width()) / 2, (height() - side.height()) / 2), side));
}
