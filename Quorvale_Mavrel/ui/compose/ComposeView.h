#pragma once

#include "model/Compose.h"
#include "support/Date.h"
#include "ui/Sheet.h"

#include <QCoroTask>
#include <optional>

class AttachmentChips;
class QAction;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class RecipientCompletion;
class SendButton;
class SendLaterButton;
class SendTimePopover;
class SenderPicker;
class Session;

// The compose window: a window-modal sheet over the main window editing its own copy of the
// draft. The session sees the message only when it is sent; a successful send closes the
// window through the session, a failed one leaves the text in red under the body.
class ComposeView : public Sheet {
    Q_OBJECT

public:
    ComposeView(Session &session, Compose draft, QWidget *parent);

    static QString title(Compose::Kind kind);

    const Compose &compose() const { return m_compose; }
    // No recipient in "Aan" (blanks and tabs count as none), or a send running.
    bool cannotSend() const;
    // Copies each local file into a folder of its own and attaches the copy; others are left out.
    void addFiles(const QList<QUrl> &files);

    RecipientCompletion *completion() const { return m_completion; }
    SendTimePopover *sendTimePopover() const { return m_popover; }
    AttachmentChips *chips() const { return m_chips; }
    std::optional<QString> error() const { return m_error; }

protected:
    void showEvent(QShowEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *makeHeader();
    QWidget *makeBottomBar();
    QLineEdit *addRecipientRow(QGridLayout *grid, int row, const QString &label, QString Compose::*field);
    void showBccRow();
    void chooseFiles();
    void removeFile(const QUrl &file);
    void showAttachments();
    void pickTime();
    void updateControls();
    void setError(std::optional<QString> text);
    void send(std::optional<Date> at);
    QCoro::Task<> sendAndShowFailure(std::optional<Date> at);

    Session &m_session;
    Compose m_compose;
    std::optional<QString> m_error;
    std::optional<Date> m_sendAt; // the time kept for the popover, made when first needed
    bool m_appeared = false;

    QWidget *m_senderLabel = nullptr;
    SenderPicker *m_sender = nullptr;
    QLineEdit *m_to = nullptr;
    QLineEdit *m_cc = nullptr;
    QLineEdit *m_bcc = nullptr;
    QWidget *m_bccLabel = nullptr;
    QPushButton *m_showBcc = nullptr;
    QLineEdit *m_subject = nullptr;
    AttachmentChips *m_chips = nullptr;
    QPlainTextEdit *m_body = nullptr;
    QLabel *m_errorLabel = nullptr;
    QPushButton *m_attach = nullptr;
    QPushButton *m_cancel = nullptr;
    SendLaterButton *m_later = nullptr;
    SendButton *m_sendButton = nullptr;
    QAction *m_sendShortcut = nullptr;
    SendTimePopover *m_popover = nullptr;
    RecipientCompletion *m_completion = nullptr;
};
