#include "ui/Sheet.h"

#include <QVBoxLayout>

Sheet::Sheet(const QString &title, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(title);
    setAccessibleName(title);
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(this, &QDialog::finished, this, [this] {
        if (!m_dismissed && onClosed)
            onClosed();
    });
}

void Sheet::setContent(QWidget *content)
{
    if (m_content)
        m_content->deleteLater();
    m_content = content;
    content->setParent(this);
    layout()->addWidget(content);
}

void Sheet::dismiss()
{
    m_dismissed = true;
    reject();
}
