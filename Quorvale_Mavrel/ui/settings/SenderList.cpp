#include "ui/settings/SenderList.h"

#include "ui/Icons.h"
#include "ui/TextStyles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

SenderList::SenderList(QWidget *parent) : QWidget(parent), m_rows(new QVBoxLayout(this))
{
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(2);
}

void SenderList::display(const QSet<QString> &senders)
{
    QStringList sorted(senders.cbegin(), senders.cend());
    std::sort(sorted.begin(), sorted.end());
    if (sorted == m_shown)
        return;
    m_shown = sorted;
    // Later: the button that asked for this may still be in its click.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        item->widget()->hide();
        item->widget()->deleteLater();
        delete item;
    }
    for (const QString &address : std::as_const(m_shown)) {
        auto *row = new QWidget(this);
        auto *label = new QLabel(address, row);
        label->setTextFormat(Qt::PlainText);
        TextStyles::makeSecondary(label);
        auto *remove = new QPushButton(Icons::symbol(QStringLiteral("minus.circle")), QString(), row);
        remove->setFlat(true);
        remove->setCursor(Qt::PointingHandCursor);
        remove->setAccessibleName(QStringLiteral("Verwijder ") + address);
        remove->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; }"));
        connect(remove, &QPushButton::clicked, this, [this, address] { emit removeRequested(address); });
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        layout->addStretch(1);
        layout->addWidget(label, 0, Qt::AlignVCenter);
        layout->addWidget(remove, 0, Qt::AlignVCenter);
        m_rows->addWidget(row);
    }
}

QPushButton *SenderList::removeButton(const QString &address) const
{
    for (QPushButton *button : findChildren<QPushButton *>())
        if (!button->parentWidget()->isHidden() && button->accessibleName() == QStringLiteral("Verwijder ") + address)
            return button;
    return nullptr;
}
