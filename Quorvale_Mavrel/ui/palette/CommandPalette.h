#pragma once

#include "ui/palette/PaletteCommand.h"

#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

class PaletteListModel;
class QLabel;
class QLineEdit;
class QListView;
class Session;

// The command palette's content: a text field over the commands that fit the session's state,
// ranked by the typed text and by recent use, with a search over all mail at the end. It never
// acts while open: a chosen command is remembered in "paletteRecents", its action handed to the
// owner through `perform`, and the sheet closed through `dismiss`. While open the list follows
// every change of the session, keeping the selected command by its id.
class CommandPalette : public QWidget {
    Q_OBJECT

public:
    using Perform = std::function<void(std::function<void()>)>;

    CommandPalette(Session &session, Perform perform, std::function<void()> dismiss, std::function<void()> openSettings,
                   QWidget *parent = nullptr);

    static constexpr QSize size{520, 360};
    static inline const QString recentsKey = QStringLiteral("paletteRecents");

    // Every command of the session's state now, in table order.
    QList<PaletteCommand> commands() const;
    // The commands for the query now, ranked, with the search last when something is typed.
    QList<PaletteCommand> visibleCommands() const;
    // The list as last shown.
    const QList<PaletteCommand> &shown() const;

    // Remembers the command (unless it is the search), hands its action over, closes the sheet.
    void run(const PaletteCommand &command);
    // Return: the selected command if shown, else the first; nothing when the list is empty.
    void submit();
    // The arrow keys: +1 Down, -1 Up; clamped at both ends, from no selection to the first or last.
    void moveSelection(int delta);

    const std::optional<QString> &selection() const { return m_selection; }
    QLineEdit *field() const { return m_field; }
    QListView *list() const { return m_list; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Lays the commands of this moment into the list, keeping the selection's id.
    void refresh();
    void queryChanged();
    void select(std::optional<QString> id);
    void showSelection();
    void takeViewSelection();

    Session &m_session;
    Perform m_perform;
    std::function<void()> m_dismiss;
    std::function<void()> m_openSettings;
    QLabel *m_symbol;
    QLineEdit *m_field;
    QListView *m_list;
    PaletteListModel *m_model;
    std::optional<QString> m_selection;
    bool m_syncing = false;
    bool m_ran = false;
};
