#pragma once

#include "model/Address.h"

#include <QList>
#include <QObject>
#include <optional>

class QKeyEvent;
class QLineEdit;
class QWidget;
class Session;
class SuggestionList;

// Completing addresses in the recipient fields of the compose window from the session's
// address book: the list under the focused field, its highlight, and the keys that move and
// take it (filtered before the field sees them, as Tab never reaches a key handler).
class RecipientCompletion : public QObject {
    Q_OBJECT

public:
    struct Fields {
        QLineEdit *to;
        QLineEdit *cc;
        QLineEdit *bcc;
        QWidget *subject; // where Tab in "Aan" without a list goes, unless "Bcc" shows
    };

    // The list becomes a child of `window`.
    RecipientCompletion(Session &session, QWidget *window, Fields fields);

    // The focused recipient field's text; none when the focus is elsewhere.
    std::optional<QString> focusedFieldText() const;
    // At most six addresses for the text after the focused field's last comma.
    QList<Address> suggestions() const;
    // Puts the address in place of the text after the focused field's last comma.
    void complete(const Address &chosen);

    int highlighted() const { return m_highlighted; }
    const std::optional<QString> &dismissed() const { return m_dismissed; }
    SuggestionList *list() const { return m_list; }

    // A key pressed in a recipient field; true when it was taken. An ignored key goes on to
    // the field and the window: Tab moves on, Escape cancels the window.
    bool handleSuggestionKey(QLineEdit *field, const QKeyEvent &key);

    // Shows, places or hides the list for the present focus, text and book.
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Keeps the list under its field when the window's layout moves the field.
    void place();
    QLineEdit *focusedField() const;
    bool isRecipientField(const QObject *object) const;

    Session &m_session;
    QWidget *m_window;
    Fields m_fields;
    SuggestionList *m_list;
    int m_highlighted = 0;
    std::optional<QString> m_dismissed;
};
