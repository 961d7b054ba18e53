#pragma once

#include "model/MailSummary.h"

#include <QWidget>

class QPushButton;
class Session;

// The bar over a mail the web client judged a newsletter although it is not filed as one: move
// it to the newsletter folder once, or always for its sender. Disabled while the selected mail
// cannot be acted on (a compose window is open).
class LooksLikeNewsletterBar : public QWidget {
    Q_OBJECT

public:
    LooksLikeNewsletterBar(Session &session, MailSummary mail, QWidget *parent = nullptr);

    QPushButton *moveButton() const { return m_move; }
    QPushButton *alwaysButton() const { return m_always; }

    // "Altijd voor " and the sender (the address when the name is empty), shown verbatim.
    static QString alwaysTitle(const MailSummary &mail);
    static QString alwaysToolTip(const MailSummary &mail);

signals:
    // "Naar Nieuwsbrieven": the selected mail is to leave the list behind an undo notice; the
    // detail view hands it to the session's removal with the newsletter move.
    void moveToFeedRequested();

private:
    void update();

    Session &m_session;
    MailSummary m_mail;
    QPushButton *m_move;
    QPushButton *m_always;
};
