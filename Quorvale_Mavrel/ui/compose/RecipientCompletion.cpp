#include "ui/compose/RecipientCompletion.h"

#include "session/Session.h"
#include "ui/compose/SuggestionList.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSet>

namespace {

constexpr qsizetype limit = 6;
constexpr int offset = 6; // the list's corner from the field's bottom left

} // namespace

RecipientCompletion::RecipientCompletion(Session &session, QWidget *window, Fields fields)
    : QObject(window), m_session(session), m_window(window), m_fields(fields), m_list(new SuggestionList(window))
{
    for (QLineEdit *field : {fields.to, fields.cc, fields.bcc}) {
        field->installEventFilter(this);
        connect(field, &QLineEdit::textChanged, this, [this] {
            m_highlighted = 0;
            refresh();
        });
    }
    window->installEventFilter(this);
    connect(m_list, &SuggestionList::chosen, this, &RecipientCompletion::complete);
    connect(&session, &Session::addressBookChanged, this, &RecipientCompletion::refresh);
    connect(qApp, &QApplication::focusChanged, this, &RecipientCompletion::refresh);
}

QLineEdit *RecipientCompletion::focusedField() const
{
    QWidget *focused = m_window->focusWidget();
    for (QLineEdit *field : {m_fields.to, m_fields.cc, m_fields.bcc})
        if (focused == field && field->isVisibleTo(m_window))
            return field;
    return nullptr;
}

bool RecipientCompletion::isRecipientField(const QObject *object) const
{
    return object == m_fields.to || object == m_fields.cc || object == m_fields.bcc;
}

std::optional<QString> RecipientCompletion::focusedFieldText() const
{
    const QLineEdit *field = focusedField();
    return field ? std::optional<QString>(field->text()) : std::nullopt;
}

QList<Address> RecipientCompletion::suggestions() const
{
    const auto text = focusedFieldText();
    if (!text || m_dismissed == text)
        return {};
    return m_session.addressBook().matches(AddressSuggestions::query(*text), AddressSuggestions::present(*text), limit);
}

void RecipientCompletion::complete(const Address &chosen)
{
    if (QLineEdit *field = focusedField())
        field->setText(AddressSuggestions::completing(field->text(), chosen));
    m_highlighted = 0;
    refresh();
}

void RecipientCompletion::refresh()
{
    const QLineEdit *field = focusedField();
    const QList<Address> shown = field ? suggestions() : QList<Address>();
    if (shown.isEmpty()) {
        m_list->hide();
        return;
    }
    m_list->setSuggestions(shown, m_highlighted);
    place();
    m_list->raise();
    m_list->show();
}

void RecipientCompletion::place()
{
    if (const QLineEdit *field = focusedField())
        m_list->movePanel(field->mapTo(m_window, QPoint(0, field->height())) + QPoint(-offset, offset));
}

bool RecipientCompletion::eventFilter(QObject *watched, QEvent *event)
{
    // The list follows its field when the window or the rows above the field change.
    const bool moved = event->type() == QEvent::Resize || event->type() == QEvent::Move;
    if (watched == m_window) {
        if (moved)
            place();
        return false;
    }
    if (!isRecipientField(watched))
        return false;
    if (moved && watched == focusedField())
        place();
    if (event->type() == QEvent::KeyPress)
        return handleSuggestionKey(static_cast<QLineEdit *>(watched), *static_cast<QKeyEvent *>(event));
    return false;
}

bool RecipientCompletion::handleSuggestionKey(QLineEdit *field, const QKeyEvent &key)
{
    static const QSet<int> keys{Qt::Key_Tab, Qt::Key_Down, Qt::Key_Up, Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter};
    // Every other key is the field's; the book is not searched for it.
    if (!keys.contains(key.key()))
        return false;
    const QList<Address> list = suggestions();
    if (list.isEmpty()) {
        if (field == m_fields.to && key.key() == Qt::Key_Tab && key.modifiers() == Qt::NoModifier) {
            // Past "Cc", which Shift+Tab still reaches.
            const bool bccShown = m_fields.bcc->isVisibleTo(m_window);
            (bccShown ? static_cast<QWidget *>(m_fields.bcc) : m_fields.subject)->setFocus(Qt::TabFocusReason);
            return true;
        }
        return false;
    }
    if (focusedField() != field)
        return false;
    const int last = int(list.size()) - 1;
    switch (key.key()) {
    case Qt::Key_Down:
        m_highlighted = std::min(m_highlighted + 1, last);
        refresh();
        return true;
    case Qt::Key_Up:
        m_highlighted = std::max(m_highlighted - 1, 0);
        refresh();
        return true;
    case Qt::Key_Escape:
        m_dismissed = field->text();
        refresh();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
        complete(list.at(std::min(m_highlighted, last)));
        return true;
    default:
        return false;
    }
}
