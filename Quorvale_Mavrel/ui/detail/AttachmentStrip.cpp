#include "ui/detail/AttachmentStrip.h"

#include "async/Spawn.h"
#include "session/Session.h"
#include "ui/detail/AttachmentChip.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

using Operation = QCoro::Task<> (Session::*)(MailAttachment);

// Starts a session operation that reports its own failures.
void start(Session &session, Operation operation, const MailAttachment &attachment)
{
    QPointer<Session> target(&session);
    Async::spawn([target, operation, attachment]() -> QCoro::Task<> {
        if (target)
            co_await (target.data()->*operation)(attachment);
    });
}

} // namespace

AttachmentStrip::AttachmentStrip(Session &session, QWidget *parent)
    : QScrollArea(parent), m_session(session), m_row(new QWidget), m_layout(new QHBoxLayout(m_row))
{
    setObjectName(QStringLiteral("attachments"));
    setAccessibleName(QStringLiteral("Bijlagen"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(8);
    m_layout->addStretch(1);
    m_row->setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setWidget(m_row);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void AttachmentStrip::display(const QList<MailAttachment> &attachments)
{
    for (AttachmentChip *chip : chips())
        delete chip;
    int height = 0;
    for (const MailAttachment &attachment : attachments) {
        auto *chip = new AttachmentChip(attachment, m_row);
        connect(chip, &QPushButton::clicked, this, [this, attachment] { preview(attachment); });
        connect(chip, &QWidget::customContextMenuRequested, this, [this, chip](const QPoint &at) {
            QMenu *shown = menu(chip->attachment(), chip);
            shown->setAttribute(Qt::WA_DeleteOnClose);
            shown->popup(chip->mapToGlobal(at));
        });
        m_layout->insertWidget(m_layout->count() - 1, chip);
        height = std::max(height, chip->sizeHint().height());
    }
    setFixedHeight(height);
    horizontalScrollBar()->setValue(0);
}

QList<AttachmentChip *> AttachmentStrip::chips() const
{
    return m_row->findChildren<AttachmentChip *>(Qt::FindDirectChildrenOnly);
}

QMenu *AttachmentStrip::menu(const MailAttachment &attachment, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->addAction(QStringLiteral("Quick Look"), this, [this, attachment] { preview(attachment); });
    menu->addAction(QStringLiteral("Open"), this, [this, attachment] { start(m_session, &Session::openAttachment, attachment); });
    menu->addAction(QStringLiteral("Bewaar\u2026"), this, [this, attachment] { start(m_session, &Session::saveAttachment, attachment); });
    menu->addAction(QStringLiteral("Bewaar in Nextcloud"), this,
        [this, attachment] { start(m_session, &Session::saveToNextcloud, attachment); });
    return menu;
}

void AttachmentStrip::preview(const MailAttachment &attachment)
{
    QPointer<Session> target(&m_session);
    Async::spawn([target, attachment]() -> QCoro::Task<> {
        if (!target)
            co_return;
        try {
            const QUrl copy = co_await target->downloadToTemp(attachment);
            if (target)
                target->setQuickLook(copy);
        } catch (...) {
            if (target)
                target->report(std::current_exception(), QStringLiteral("download"));
        }
    });
}

// A mouse wheel turns the row sideways; it has nothing to scroll up or down.
void AttachmentStrip::wheelEvent(QWheelEvent *event)
{
    const QPoint delta = event->angleDelta();
    const int step = delta.x() != 0 ? delta.x() : delta.y();
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - step / 2);
    event->accept();
}
