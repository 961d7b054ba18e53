#pragma once

#include "model/MailAttachment.h"

#include <QList>
#include <QScrollArea>

class AttachmentChip;
class QHBoxLayout;
class Session;

// The opened mail's attachments as a row of chips that scrolls sideways and never wraps. A
// click previews one; its menu also opens it, saves it, or saves it into the Nextcloud folder.
// Every action starts the session's operation and returns at once.
class AttachmentStrip : public QScrollArea {
    Q_OBJECT

public:
    explicit AttachmentStrip(Session &session, QWidget *parent = nullptr);

    void display(const QList<MailAttachment> &attachments);
    QList<AttachmentChip *> chips() const;

    // The context menu of one chip; the caller shows it.
    QMenu *menu(const MailAttachment &attachment, QWidget *parent);
    void preview(const MailAttachment &attachment);

protected:
    void wheelEvent(QWheelEvent *event) override;

private:
    Session &m_session;
    QWidget *m_row;
    QHBoxLayout *m_layout;
};
