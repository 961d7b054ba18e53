#pragma once

#include <QListView>
#include <functional>

class ContactPhotos;
class MailListModel;
class MailRowDelegate;
class QMenu;
class Session;

// The mail list: one painted row per mail over the list model, several selectable, its
// selection bound both ways to the session's (one write per change by the user, none echoed
// back), the list's single keys, and the context menu over the selection.
class MailListView : public QListView {
    Q_OBJECT

public:
    MailListView(Session &session, ContactPhotos &photos, QWidget *parent = nullptr);

    MailListModel *mailModel() const { return m_model; }
    MailRowDelegate *rowDelegate() const { return m_delegate; }

    // Fills the context menu over the selection (the mail actions unless replaced); without a
    // filler no menu opens.
    void setContextMenuFiller(std::function<void(QMenu &)> filler) { m_fillMenu = std::move(filler); }
    // Lays the rows out at once for this many preview lines; the view follows "previewLines".
    void setPreviewLines(int lines);

protected:
    void changeEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void showSessionSelection(bool scroll);
    void takeViewSelection();
    void openContextMenu(const QPoint &at);
    void rowsApplied();
    void relayout();

    Session &m_session;
    MailListModel *m_model;
    MailRowDelegate *m_delegate;
    std::function<void(QMenu &)> m_fillMenu;
    bool m_syncing = false;
};
