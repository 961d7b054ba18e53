#include "ui/ContentUnavailableView.h"

#include "ui/Icons.h"
#include "ui/TextStyles.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int symbolSize = 48;
constexpr int textWidth = 360;

QLabel *plainLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    label->setMaximumWidth(textWidth);
    return label;
}

} // namespace

ContentUnavailableView::ContentUnavailableView(const QString &title, const QString &symbol, const QString &description, QWidget *parent)
    : QWidget(parent), m_symbol(new QLabel(this)), m_title(plainLabel(this)), m_description(plainLabel(this))
{
    m_symbol->setAlignment(Qt::AlignHCenter);
    m_title->setFont(TextStyles::title3());
    m_description->setTextInteractionFlags(Qt::TextSelectableByMouse);
    TextStyles::makeSecondary(m_description);

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(8);
    layout->addStretch(1);
    layout->addWidget(m_symbol, 0, Qt::AlignHCenter);
    layout->addSpacing(4);
    layout->addWidget(m_title, 0, Qt::AlignHCenter);
    layout->addWidget(m_description, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    set(title, symbol, description);
}

void ContentUnavailableView::set(const QString &title, const QString &symbol, const QString &description)
{
    m_symbol->setPixmap(Icons::symbol(symbol).pixmap(symbolSize, symbolSize, QIcon::Disabled));
    m_title->setText(title);
    m_title->setAccessibleName(title);
    m_description->setText(description);
    m_description->setVisible(!description.isEmpty());
}

QString ContentUnavailableView::title() const
{
    return m_title->text();
}

QString ContentUnavailableView::description() const
{
    return m_description->text();
}
