#pragma once

#include <QList>
#include <QScrollArea>
#include <QStringList>
#include <QUrl>

class ComposeChip;
class QHBoxLayout;

// The attachments of the message being written, as one row of chips that scrolls sideways
// without scroll bars: first the forwarded mail's attachments, then the attached files.
class AttachmentChips : public QScrollArea {
    Q_OBJECT

public:
    explicit AttachmentChips(QWidget *parent = nullptr);

    void setAttachments(const QStringList &forwarded, const QList<QUrl> &files);
    QList<ComposeChip *> chips() const { return m_chips; }

signals:
    // The chip of this file asked to be removed.
    void removeFile(const QUrl &file);

private:
    QWidget *m_row;
    QHBoxLayout *m_layout;
    QList<ComposeChip *> m_chips;
};
