#include "ui/compose/ComposeView.h"

#include "async/Spawn.h"
#include "model/SendLater.h"
#include "session/Session.h"
#include "ui/Icons.h"
#include "ui/SessionTask.h"
#include "ui/TextStyles.h"
#include "ui/compose/AttachedFiles.h"
#include "ui/compose/AttachmentChips.h"
#include "ui/compose/RecipientCompletion.h"
#include "ui/compose/SendButton.h"
#include "ui/compose/SendLaterButton.h"
#include "ui/compose/SendTimePopover.h"
#include "ui/compose/SenderPicker.h"

#include <QAction>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimeZone>
#include <QVBoxLayout>

namespace {

constexpr double earliestLater = 120; // seconds from now that a chosen send time must lie ahead

QString shortcutText(const QKeySequence &keys)
{
    return keys.toString(QKeySequence::NativeText);
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QLabel *rowLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    TextStyles::makeSecondary(label);
    return label;
}

QLineEdit *plainField(const QString &placeholder, const QString &text, QWidget *parent)
{
    auto *field = new QLineEdit(text, parent);
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(placeholder);
    field->setFrame(false);
    return field;
}

// Blanks and tabs only: a line break is not a recipient either, but nobody types one there.
bool blank(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c == u' ' || c == u'\t'; });
}

QList<QUrl> localFiles(const QMimeData *data)
{
    QList<QUrl> files;
    for (const QUrl &url : data->urls())
        if (url.isLocalFile())
            files.append(url);
    return files;
}

} // namespace

ComposeView::ComposeView(Session &session, Compose draft, QWidget *parent)
    : Sheet(title(draft.kind()), parent), m_session(session), m_compose(std::move(draft))
{
    setMinimumSize(600, 460);
    setAcceptDrops(true);
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeHeader());
    m_chips = new AttachmentChips(content);
    connect(m_chips, &AttachmentChips::removeFile, this, &ComposeView::removeFile);
    layout->addWidget(m_chips);
    layout->addWidget(divider(content));
    m_body = new QPlainTextEdit(content);
    m_body->setAccessibleName(QStringLiteral("Bericht"));
    m_body->setFrameShape(QFrame::NoFrame);
    m_body->setPlainText(m_compose.text);
    m_body->viewport()->installEventFilter(this);
    connect(m_body, &QPlainTextEdit::textChanged, this, [this] { m_compose.text = m_body->toPlainText(); });
    auto *bodyBox = new QVBoxLayout;
    bodyBox->setContentsMargins(8, 8, 8, 8);
    bodyBox->addWidget(m_body);
    layout->addLayout(bodyBox, 1);
    m_errorLabel = new QLabel(content);
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setContentsMargins(16, 0, 16, 8);
    m_errorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette red = m_errorLabel->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    m_errorLabel->setPalette(red);
    m_errorLabel->hide();
    layout->addWidget(m_errorLabel);
    layout->addWidget(divider(content));
    layout->addWidget(makeBottomBar());
    setContent(content);

    // Return presses nothing in this window: no button is a default one.
    for (QPushButton *button : findChildren<QPushButton *>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    m_popover = new SendTimePopover(this);
    connect(m_popover, &SendTimePopover::valueChanged, this, [this](Date at) { m_sendAt = at; });
    connect(m_popover, &SendTimePopover::planned, this, [this](Date at) { send(at); });
    m_completion = new RecipientCompletion(session, this, {m_to, m_cc, m_bcc, m_subject});

    // A draft that already has blind copies shows them, so that nobody receives it unseen.
    if (!m_compose.bcc.isEmpty())
        showBccRow();
    connect(&session, &Session::sendingChanged, this, &ComposeView::updateControls);
    showAttachments();
    updateControls();
}

QString ComposeView::title(Compose::Kind kind)
{
    switch (kind) {
    case Compose::Kind::new_:
        return QStringLiteral("Nieuw bericht");
    case Compose::Kind::reply:
    case Compose::Kind::replyAll:
        return QStringLiteral("Antwoord");
    case Compose::Kind::forward:
        return QStringLiteral("Stuur door");
    }
    return {};
}

QWidget *ComposeView::makeHeader()
{
    auto *header = new QWidget;
    auto *grid = new QGridLayout(header);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setVerticalSpacing(8);
    grid->setColumnStretch(1, 1);

    m_senderLabel = rowLabel(QStringLiteral("Van"), header);
    m_sender = new SenderPicker(m_session, m_compose.from, header);
    grid->addWidget(m_senderLabel, 0, 0, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(m_sender, 0, 1, Qt::AlignLeft | Qt::AlignVCenter);
    const auto showSender = [this] {
        const bool shown = !m_session.icloudAccounts().isEmpty();
        m_senderLabel->setVisible(shown);
        m_sender->setVisible(shown);
    };
    showSender();
    connect(&m_session, &Session::icloudAccountsChanged, this, showSender);
    connect(m_sender, &SenderPicker::senderChanged, this, [this] {
        m_compose.from = m_sender->sender();
        updateControls();
    });

    m_to = addRecipientRow(grid, 1, QStringLiteral("Aan"), &Compose::to);
    m_showBcc = new QPushButton(QStringLiteral("Bcc"), header);
    TextStyles::makeLink(m_showBcc);
    connect(m_showBcc, &QPushButton::clicked, this, &ComposeView::showBccRow);
    auto *toRow = new QHBoxLayout;
    toRow->addWidget(m_to, 1);
    toRow->addWidget(m_showBcc);
    grid->addLayout(toRow, 1, 1);
    connect(m_to, &QLineEdit::textChanged, this, &ComposeView::updateControls);
    m_cc = addRecipientRow(grid, 2, QStringLiteral("Cc"), &Compose::cc);
    grid->addWidget(m_cc, 2, 1);
    m_bcc = addRecipientRow(grid, 3, QStringLiteral("Bcc"), &Compose::bcc);
    grid->addWidget(m_bcc, 3, 1);
    m_bccLabel = grid->itemAtPosition(3, 0)->widget();
    m_bcc->hide();
    m_bccLabel->hide();

    m_subject = plainField(QStringLiteral("Onderwerp"), m_compose.subject, header);
    m_subject->installEventFilter(this);
    connect(m_subject, &QLineEdit::textChanged, this, [this](const QString &text) { m_compose.subject = text; });
    grid->addWidget(rowLabel(QStringLiteral("Onderwerp"), header), 4, 0, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(m_subject, 4, 1);
    return header;
}

QLineEdit *ComposeView::addRecipientRow(QGridLayout *grid, int row, const QString &label, QString Compose::*field)
{
    QWidget *header = grid->parentWidget();
    grid->addWidget(rowLabel(label, header), row, 0, Qt::AlignRight | Qt::AlignVCenter);
    QLineEdit *edit = plainField(label, m_compose.*field, header);
    edit->installEventFilter(this);
    connect(edit, &QLineEdit::textChanged, this, [this, field](const QString &text) { m_compose.*field = text; });
    return edit;
}

QWidget *ComposeView::makeBottomBar()
{
    auto *bar = new QWidget;
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 12, 12, 12);

    m_attach = new QPushButton(Icons::symbol(QStringLiteral("paperclip")), QStringLiteral("Bijlage"), bar);
    m_attach->setAccessibleName(QStringLiteral("Bijlage"));
    const QKeySequence attachKeys(Qt::CTRL | Qt::SHIFT | Qt::Key_A);
    m_attach->setShortcut(attachKeys);
    m_attach->setToolTip(QStringLiteral("Voeg bijlage toe (") + shortcutText(attachKeys) + u')');
    connect(m_attach, &QPushButton::clicked, this, &ComposeView::chooseFiles);
    row->addWidget(m_attach);

    if (m_compose.original()) {
        auto *note = new QLabel(m_compose.kind() == Compose::Kind::forward ? QStringLiteral("Het bericht wordt eronder meegestuurd.")
                                                                           : QStringLiteral("Het oorspronkelijke bericht wordt eronder geciteerd."),
                                bar);
        note->setFont(TextStyles::callout());
        TextStyles::makeSecondary(note);
        row->addWidget(note);
    }
    row->addStretch(1);

    m_cancel = new QPushButton(QStringLiteral("Annuleer"), bar);
    m_cancel->setAccessibleName(m_cancel->text());
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(m_cancel);

    const QPointer<Session> session(&m_session);
    m_later = new SendLaterButton([session] { return session ? session->now() : Date::now(); }, bar);
    connect(m_later, &SendLaterButton::presetChosen, this, [this](Date at) { send(at); });
    connect(m_later, &SendLaterButton::pickTime, this, &ComposeView::pickTime);
    row->addWidget(m_later);

    m_sendButton = new SendButton(bar);
    const QKeySequence sendKeys(Qt::CTRL | Qt::SHIFT | Qt::Key_D);
    const QKeySequence sendReturn(Qt::CTRL | Qt::Key_Return);
    m_sendButton->setShortcut(sendKeys);
    m_sendButton->setToolTip(QStringLiteral("Verstuur (") + shortcutText(sendReturn) + QStringLiteral(" of ") + shortcutText(sendKeys) + u')');
    connect(m_sendButton, &QPushButton::clicked, this, [this] { send(std::nullopt); });
    row->addWidget(m_sendButton);

    // Ctrl+Return sends from every field, the body included, where it adds no line.
    m_sendShortcut = new QAction(this);
    m_sendShortcut->setShortcuts({sendReturn, QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    m_sendShortcut->setShortcutContext(Qt::WindowShortcut);
    connect(m_sendShortcut, &QAction::triggered, this, [this] { send(std::nullopt); });
    addAction(m_sendShortcut);
    return bar;
}

void ComposeView::showBccRow()
{
    m_bccLabel->show();
    m_bcc->show();
    m_showBcc->hide();
}

bool ComposeView::cannotSend() const
{
    return m_session.sending() || blank(m_compose.to);
}

void ComposeView::updateControls()
{
    const bool blocked = cannotSend();
    m_sendButton->setEnabled(!blocked);
    m_sendButton->setBusy(m_session.sending());
    m_sendShortcut->setEnabled(!blocked);
    m_later->setEnabled(!blocked && !m_compose.from);
    m_later->setToolTip(m_compose.from ? QStringLiteral("Later versturen kan alleen vanaf Tuta") : QString());
}

void ComposeView::showEvent(QShowEvent *event)
{
    Sheet::showEvent(event);
    if (std::exchange(m_appeared, true))
        return;
    (m_compose.to.isEmpty() ? static_cast<QWidget *>(m_to) : m_body)->setFocus(Qt::OtherFocusReason);
    SessionTask::start(m_session, &Session::rebuildAddressSuggestions);
}

void ComposeView::chooseFiles()
{
    auto *chooser = new QFileDialog(this, QStringLiteral("Voeg bijlage toe"));
    chooser->setFileMode(QFileDialog::ExistingFiles);
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    chooser->setWindowModality(Qt::WindowModal);
    connect(chooser, &QFileDialog::filesSelected, this, [this](const QStringList &paths) {
        QList<QUrl> files;
        for (const QString &path : paths)
            files.append(QUrl::fromLocalFile(path));
        addFiles(files);
    });
    chooser->open();
}

void ComposeView::addFiles(const QList<QUrl> &files)
{
    for (const QUrl &file : files) {
        if (!file.isLocalFile())
            continue;
        if (const auto copy = AttachedFiles::copy(file.toLocalFile(), QDir::tempPath()))
            m_compose.files.append(*copy);
    }
    showAttachments();
}

void ComposeView::removeFile(const QUrl &file)
{
    m_compose.files.removeAll(file);
    showAttachments();
}

void ComposeView::showAttachments()
{
    m_chips->setAttachments(m_compose.forwardAttachmentNames(), m_compose.files);
}

void ComposeView::pickTime()
{
    const Date now = m_session.now();
    if (!m_sendAt) {
        const auto presets = SendLater::presets(now, QTimeZone::systemTimeZone());
        m_sendAt = presets.isEmpty() ? now : presets.first().date;
    }
    m_popover->popUp(m_later, *m_sendAt, now.addingSeconds(earliestLater));
}

void ComposeView::setError(std::optional<QString> text)
{
    m_error = std::move(text);
    m_errorLabel->setText(m_error.value_or(QString()));
    m_errorLabel->setVisible(m_error.has_value());
}

void ComposeView::send(std::optional<Date> at)
{
    const QPointer<ComposeView> self(this);
    Async::spawn([self, at]() -> QCoro::Task<> {
        if (self)
            co_await self->sendAndShowFailure(at);
    }, this);
}

QCoro::Task<> ComposeView::sendAndShowFailure(std::optional<Date> at)
{
    const QPointer<ComposeView> self(this);
    std::optional<QString> failure = co_await m_session.send(m_compose, at);
    // A successful send closes the window, which may be gone by now.
    if (self)
        setError(std::move(failure));
}

void ComposeView::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void ComposeView::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void ComposeView::dropEvent(QDropEvent *event)
{
    addFiles(localFiles(event->mimeData()));
    event->acceptProposedAction();
}

bool ComposeView::eventFilter(QObject *watched, QEvent *event)
{
    // The whole window takes dropped files, the text fields too; dragged text stays theirs.
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDragMoveEvent *>(event);
        if (!drag->mimeData()->hasUrls())
            break;
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        if (!drop->mimeData()->hasUrls())
            break;
        dropEvent(drop);
        return true;
    }
    default:
        break;
    }
    return Sheet::eventFilter(watched, event);
}
