#include "ui/compose/SenderPicker.h"

#include "session/Session.h"

SenderPicker::SenderPicker(Session &session, std::optional<QString> sender, QWidget *parent)
    : QComboBox(parent), m_session(session), m_sender(std::move(sender))
{
    setAccessibleName(QStringLiteral("Van"));
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    fill();
    connect(&session, &Session::stateChanged, this, &SenderPicker::fill);
    connect(&session, &Session::icloudAccountsChanged, this, &SenderPicker::fill);
    connect(this, &QComboBox::currentIndexChanged, this, &SenderPicker::picked);
}

void SenderPicker::fill()
{
    m_filling = true;
    clear();
    if (m_session.state() == Session::State::Kind::loggedIn)
        addItem(m_session.mail->ownAddress().value_or(QStringLiteral("Tuta")), QVariant());
    for (const auto &account : m_session.icloudAccounts())
        addItem(account->user(), account->user());
    int chosen = -1;
    for (int i = 0; i < count(); ++i) {
        const QVariant value = itemData(i);
        if (value.isValid() ? std::optional<QString>(value.toString()) == m_sender : !m_sender)
            chosen = i;
    }
    setCurrentIndex(chosen);
    m_filling = false;
}

void SenderPicker::picked(int index)
{
    if (m_filling || index < 0)
        return;
    const QVariant value = itemData(index);
    const std::optional<QString> sender = value.isValid() ? std::optional<QString>(value.toString()) : std::nullopt;
    if (sender == m_sender)
        return;
    m_sender = sender;
    emit senderChanged();
}
