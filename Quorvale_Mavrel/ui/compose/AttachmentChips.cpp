#include "ui/compose/AttachmentChips.h"

#include "ui/compose/ComposeChip.h"

#include <QHBoxLayout>

namespace {

constexpr int bottomPadding = 8;

} // namespace

AttachmentChips::AttachmentChips(QWidget *parent) : QScrollArea(parent), m_row(new QWidget), m_layout(new QHBoxLayout(m_row))
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    m_row->setAutoFillBackground(false);
    m_layout->setContentsMargins(16, 0, 16, 0);
    setViewportMargins(0, 0, 0, bottomPadding);
    m_layout->setSpacing(6);
    m_layout->addStretch();
    setWidget(m_row);
}

void AttachmentChips::setAttachments(const QStringList &forwarded, const QList<QUrl> &files)
{
    // Later: the chip whose button asked for the change is still handling its click.
    for (ComposeChip *chip : std::as_const(m_chips)) {
        m_layout->removeWidget(chip);
        chip->hide();
        chip->deleteLater();
    }
    m_chips.clear();
    const auto add = [this](ComposeChip *chip) {
        m_layout->insertWidget(m_layout->count() - 1, chip);
        // A child made while the row is on screen stays hidden, and out of the row's size, until shown.
        chip->show();
        m_chips.append(chip);
    };
    for (const QString &name : forwarded)
        add(new ComposeChip(name, false, m_row));
    for (const QUrl &file : files) {
        auto *chip = new ComposeChip(file.fileName(), true, m_row);
        connect(chip, &ComposeChip::removeClicked, this, [this, file] { emit removeFile(file); });
        add(chip);
    }
    setFixedHeight(m_row->sizeHint().height() + bottomPadding);
    setVisible(!m_chips.isEmpty());
}
