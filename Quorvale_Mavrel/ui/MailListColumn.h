#pragma once

#include "ui/ListEmptyState.h"

#include <QWidget>

class ContactPhotos;
class ContentUnavailableView;
class ListStatusBar;
class MailListView;
class QAction;
class QLabel;
class QLineEdit;
class QToolBar;
class SearchFooter;
class Session;
class Spinner;

// The middle column of the main window: its title, the status bar, the mail list with its
// empty states, the search footer and the offline bar; it brings the search field and its
// two toolbar items ("Alles gelezen", "Vernieuwen") to the window's toolbar.
class MailListColumn : public QWidget {
    Q_OBJECT

public:
    MailListColumn(Session &session, ContactPhotos &photos, QWidget *parent = nullptr);

    // Puts the search field into `slot` and the column's items on the toolbar.
    void addToToolbar(QToolBar *toolbar, QWidget *slot);

    MailListView *list() const { return m_list; }
    QLabel *title() const { return m_title; }
    QLineEdit *searchField() const { return m_search; }
    ListStatusBar *statusBar() const { return m_status; }
    SearchFooter *footer() const { return m_footer; }
    QWidget *offlineBar() const { return m_offline; }
    ListEmptyState emptyState() const { return m_empty; }
    ContentUnavailableView *emptyView() const { return m_emptyView; }
    QAction *markAllRead() const { return m_markAllRead; }
    QAction *refresh() const { return m_refresh; }

    // The no-results text for a search.
    static QString noResultsTitle(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void update();
    void placeOverlay();

    Session &m_session;
    QLabel *m_title;
    ListStatusBar *m_status;
    MailListView *m_list;
    QWidget *m_overlay;
    Spinner *m_loading;
    ContentUnavailableView *m_emptyView;
    SearchFooter *m_footer;
    QWidget *m_offline;
    QLineEdit *m_search = nullptr;
    QAction *m_markAllRead = nullptr;
    QAction *m_refresh = nullptr;
    QAction *m_refreshing = nullptr;
    ListEmptyState m_empty = ListEmptyState::none;
};
