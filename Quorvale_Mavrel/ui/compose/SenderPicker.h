#pragma once

#include <QComboBox>
#include <optional>

class Session;

// The "Van" picker: the Tuta account while signed in (its address, or "Tuta"), then every
// iCloud account in load order. Its entries follow the session; a sender none of them names
// selects nothing.
class SenderPicker : public QComboBox {
    Q_OBJECT

public:
    SenderPicker(Session &session, std::optional<QString> sender, QWidget *parent = nullptr);

    std::optional<QString> sender() const { return m_sender; }

signals:
    void senderChanged();

private:
    void fill();
    void picked(int index);

    Session &m_session;
    std::optional<QString> m_sender;
    bool m_filling = false;
};
