#include "ui/SettingsWindow.h"

#include "ui/Icons.h"

#include <QLabel>
#include <QVBoxLayout>

SettingsWindow::SettingsWindow(Session &session, QWidget *parent) : QWidget(parent, Qt::Window), m_session(session)
{
    setObjectName(QStringLiteral("settings"));
    setWindowTitle(QStringLiteral("Instellingen"));
    setWindowIcon(Icons::application());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->addStretch(1);
    resize(520, 360);
}
