#include "ui/SettingsWindow.h"

#include "ui/Icons.h"
#include "ui/settings/SettingsView.h"

#include <QVBoxLayout>

SettingsWindow::SettingsWindow(Session &session, QWidget *parent)
    : QWidget(parent, Qt::Window), m_view(new SettingsView(session, this))
{
    setObjectName(QStringLiteral("settings"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Instellingen"));
    setWindowIcon(Icons::application());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The window takes the form's size: fixed width, the height of what the form shows now.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(m_view);
}
