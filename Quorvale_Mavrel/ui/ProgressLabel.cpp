#include "ui/ProgressLabel.h"

#include "ui/Spinner.h"
#include "ui/TextStyles.h"

#include <QHBoxLayout>
#include <QLabel>

ProgressLabel::ProgressLabel(const QString &text, const QFont &font, int padding, QWidget *parent) : QWidget(parent)
{
    auto *label = new QLabel(text, this);
    label->setFont(font);
    TextStyles::makeSecondary(label);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(6);
    layout->addStretch(1);
    layout->addWidget(new Spinner(10, this));
    layout->addWidget(label);
    layout->addStretch(1);
}
