#pragma once

#include "model/MailAttachment.h"

#include <QPushButton>

class QLabel;

// One attachment in the strip: its type's icon, its name on one line (cut when long) and its
// size. The name is a plain-text label, since a button's own text would take "&" as a mnemonic.
class AttachmentChip : public QPushButton {
    Q_OBJECT

public:
    explicit AttachmentChip(const MailAttachment &attachment, QWidget *parent = nullptr);

    const MailAttachment &attachment() const { return m_attachment; }
    QString shownName() const;
    QString shownSize() const;

    static constexpr int nameWidth = 220;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    MailAttachment m_attachment;
    QLabel *m_name;
    QLabel *m_size;
};
