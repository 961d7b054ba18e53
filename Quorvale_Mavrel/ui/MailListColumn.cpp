#include "ui/MailListColumn.h"

#include "session/Session.h"
#include "ui/ContentUnavailableView.h"
#include "ui/Icons.h"
#include "ui/ListStatusBar.h"
#include "ui/MailListView.h"
#include "ui/SearchFooter.h"
#include "ui/SessionTask.h"
#include "ui/SessionWatch.h"
#include "ui/Spinner.h"
#include "ui/TextStyles.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

QWidget *makeOfflineBar(QWidget *parent)
{
    auto *bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("offlineBar"));
    bar->setAccessibleName(QStringLiteral("Geen verbinding"));
    bar->setAutoFillBackground(true);
    bar->setBackgroundRole(QPalette::Window);
    auto *icon = new QLabel(bar);
    icon->setPixmap(Icons::symbol(QStringLiteral("wifi.slash")).pixmap(14, 14));
    auto *text = new QLabel(QStringLiteral("Geen verbinding"), bar);
    text->setFont(TextStyles::callout());
    TextStyles::makeSecondary(text);
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addStretch(1);
    layout->addWidget(icon);
    layout->addWidget(text);
    layout->addStretch(1);
    return bar;
}

} // namespace

MailListColumn::MailListColumn(Session &session, ContactPhotos &photos, QWidget *parent)
    : QWidget(parent), m_session(session), m_title(new QLabel(this)), m_status(new ListStatusBar(session, this)),
      m_list(new MailListView(session, photos, this)), m_overlay(new QWidget(m_list)), m_loading(new Spinner(24, m_overlay)),
      m_emptyView(new ContentUnavailableView(QStringLiteral("Geen mail"), QStringLiteral("tray"), {}, m_overlay)),
      m_footer(new SearchFooter(session, this)), m_offline(makeOfflineBar(this))
{
    setObjectName(QStringLiteral("listColumn"));
    m_title->setObjectName(QStringLiteral("listTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(TextStyles::title3());
    m_title->setContentsMargins(12, 8, 12, 6);
    // Its name is the shown title, so a screen reader says which list this is.
    m_title->setAccessibleDescription(QStringLiteral("Lijsttitel"));

    auto *overlayLayout = new QVBoxLayout(m_overlay);
    overlayLayout->addStretch(1);
    overlayLayout->addWidget(m_loading, 0, Qt::AlignHCenter);
    overlayLayout->addWidget(m_emptyView, 0, Qt::AlignHCenter);
    overlayLayout->addStretch(1);
    m_overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_list->installEventFilter(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_title);
    layout->addWidget(m_status);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_footer);
    layout->addWidget(m_offline);

    auto *watch = new SessionWatch(&m_session, this);
    connect(watch, &SessionWatch::changed, this, &MailListColumn::update);
    connect(&m_session, &Session::searchTextChanged, this, [this] {
        if (m_search && m_search->text() != m_session.searchText())
            m_search->setText(m_session.searchText());
        m_session.searchTextEdited();
    });
    update();
}

void MailListColumn::addToToolbar(QToolBar *toolbar, QWidget *slot)
{
    m_search = new QLineEdit(slot);
    m_search->setObjectName(QStringLiteral("searchField"));
    m_search->setAccessibleName(QStringLiteral("Zoek in alle mail"));
    m_search->setPlaceholderText(QStringLiteral("Zoek in alle mail"));
    m_search->setClearButtonEnabled(true);
    m_search->setMinimumWidth(220);
    m_search->setText(m_session.searchText());
    slot->layout()->addWidget(m_search);
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString &text) { m_session.setSearchText(text); });
    // The clear button changes the text without an edit.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (text.isEmpty())
            m_session.setSearchText(QString());
    });

    m_markAllRead = new QAction(Icons::symbol(QStringLiteral("checkmark.circle")), QStringLiteral("Alles gelezen"), this);
    m_markAllRead->setObjectName(QStringLiteral("Alles gelezen"));
    m_markAllRead->setToolTip(QStringLiteral("Markeer alle nieuwsbrieven als gelezen"));
    connect(m_markAllRead, &QAction::triggered, this, [this] { m_session.setUnread(false, m_session.mails()); });

    m_refresh = new QAction(Icons::symbol(QStringLiteral("arrow.clockwise")), QStringLiteral("Vernieuwen"), this);
    m_refresh->setObjectName(QStringLiteral("Vernieuwen"));
    m_refresh->setToolTip(QStringLiteral("Haal nieuwe post op (%1)")
                              .arg(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N).toString(QKeySequence::NativeText)));
    connect(m_refresh, &QAction::triggered, this, [this] { SessionTask::start(m_session, &Session::refresh); });
    auto *spinner = new Spinner(16);
    spinner->setAccessibleName(QStringLiteral("Vernieuwen…"));
    spinner->setContentsMargins(6, 0, 6, 0);

    // Ahead of the search field, the spacer before it keeps them at the right.
    QAction *before = nullptr;
    for (QAction *action : toolbar->actions())
        if (toolbar->widgetForAction(action) == slot)
            before = action;
    toolbar->insertAction(before, m_markAllRead);
    toolbar->insertAction(before, m_refresh);
    m_refreshing = toolbar->insertWidget(before, spinner);
    update();
}

QString MailListColumn::noResultsTitle(const QString &text)
{
    return QStringLiteral("Geen resultaten voor “") + text + QStringLiteral("”");
}

bool MailListColumn::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::Resize)
        placeOverlay();
    return QWidget::eventFilter(watched, event);
}

void MailListColumn::placeOverlay()
{
    m_overlay->setGeometry(m_list->rect());
}

void MailListColumn::update()
{
    const auto &results = m_session.searchResults();
    const auto &folder = m_session.selectedFolder();
    m_title->setText(results ? QStringLiteral("Zoeken") : folder ? folder->displayName() : QString());

    ListEmptyInputs in;
    in.hasResults = results.has_value();
    in.resultsEmpty = results && results->isEmpty();
    in.searching = m_session.searching();
    in.mailsEmpty = m_session.mails().isEmpty();
    in.loading = m_session.isLoadingList();
    in.stale = m_session.listIsStale();
    in.offline = m_session.isOffline();
    in.hasListError = m_session.listError().has_value();
    m_empty = listEmptyState(in);
    m_loading->setVisible(m_empty == ListEmptyState::loading);
    if (m_empty == ListEmptyState::noResults)
        m_emptyView->set(noResultsTitle(m_session.searchText()), QStringLiteral("magnifyingglass"));
    else
        m_emptyView->set(QStringLiteral("Geen mail"), QStringLiteral("tray"));
    m_emptyView->setVisible(m_empty == ListEmptyState::noResults || m_empty == ListEmptyState::noMail);
    m_overlay->setVisible(m_empty != ListEmptyState::none);
    placeOverlay();

    m_footer->setVisible(results.has_value());
    m_offline->setVisible(m_session.isOffline());

    if (m_markAllRead) {
        const bool feed = folder && folder->isFeed();
        const auto &mails = m_session.mails();
        m_markAllRead->setVisible(feed);
        m_markAllRead->setEnabled(std::any_of(mails.cbegin(), mails.cend(), [](const MailSummary &mail) { return mail.unread; }));
        const bool refreshing = m_session.refreshing();
        m_refresh->setVisible(!refreshing);
        m_refresh->setEnabled(m_session.canRefresh() && !refreshing);
        m_refreshing->setVisible(refreshing);
    }
}
