#include "ui/MailView.h"

#include "async/Spawn.h"
#include "platform/ContactPhotos.h"
#include "session/Session.h"
#include "ui/Confirmations.h"
#include "ui/DeleteKeyFilter.h"
#include "ui/DetailColumn.h"
#include "ui/Icons.h"
#include "ui/MailListColumn.h"
#include "ui/MailSheets.h"
#include "ui/NoticeOverlay.h"
#include "ui/SessionWatch.h"
#include "ui/Sidebar.h"

#include <QAction>
#include <QHBoxLayout>
#include <QPointer>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

constexpr int sidebarMinimum = 160;
constexpr int sidebarIdeal = 200;
constexpr int listMinimum = 280;
constexpr int listIdeal = 360;

std::optional<Id> single(const Session::IdSet &ids)
{
    if (ids.size() != 1)
        return std::nullopt;
    return *ids.cbegin();
}

// Runs one session coroutine as its own task; the view never waits for it.
void start(Session &session, QCoro::Task<> (Session::*operation)())
{
    QPointer<Session> target(&session);
    Async::spawn([target, operation]() -> QCoro::Task<> {
        if (target)
            co_await (target.data()->*operation)();
    });
}

} // namespace

MailView::MailView(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_toolbar(new QToolBar(this)), m_searchSlot(new QWidget(m_toolbar)),
      m_splitter(new QSplitter(Qt::Horizontal, this)), m_sidebar(new Sidebar(session, m_splitter)),
      m_listColumn(new MailListColumn(session, ContactPhotos::shared(), m_splitter)), m_detail(new DetailColumn(session, m_splitter)),
      m_confirmations(new Confirmations(session, this)), m_sheets(new MailSheets(session, this)),
      m_notices(nullptr), m_shownFolder(session.selectedFolder()), m_singleSelection(single(session.selectedMailIDs()))
{
    setObjectName(QStringLiteral("mailView"));
    buildToolbar();

    m_sidebar->setMinimumWidth(sidebarMinimum);
    m_listColumn->setMinimumWidth(listMinimum);
    m_splitter->addWidget(m_sidebar);
    m_splitter->addWidget(m_listColumn);
    m_splitter->addWidget(m_detail);
    m_splitter->setCollapsible(1, false);
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 0);
    m_splitter->setStretchFactor(2, 1);
    m_splitter->setSizes({sidebarIdeal, listIdeal, 600});
    m_splitter->setChildrenCollapsible(true);
    m_splitter->setCollapsible(1, false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolbar);
    layout->addWidget(m_splitter, 1);
    m_notices = new NoticeOverlay(session, this);

    connect(&m_session, &Session::selectedFolderChanged, this, &MailView::folderChanged);
    connect(&m_session, &Session::selectionChanged, this, &MailView::selectionChanged);
}

void MailView::buildToolbar()
{
    m_toolbar->setObjectName(QStringLiteral("toolbar"));
    m_toolbar->setAccessibleName(QStringLiteral("Werkbalk"));
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toolbar->setIconSize(QSize(18, 18));

    auto add = [this](const QString &title, const QString &symbol, std::function<void()> action) {
        QAction *item = m_toolbar->addAction(Icons::symbol(symbol), title);
        item->setObjectName(title);
        connect(item, &QAction::triggered, this, std::move(action));
        return item;
    };
    add(QStringLiteral("Nieuw bericht"), QStringLiteral("square.and.pencil"), [this] { m_session.newCompose(); });
    add(QStringLiteral("Antwoord"), QStringLiteral("arrowshape.turn.up.left"), [this] { m_session.startCompose(Compose::Kind::reply); });
    add(QStringLiteral("Allen antwoorden"), QStringLiteral("arrowshape.turn.up.left.2"),
        [this] { m_session.startCompose(Compose::Kind::replyAll); });
    add(QStringLiteral("Stuur door"), QStringLiteral("arrowshape.turn.up.right"), [this] { m_session.startCompose(Compose::Kind::forward); });
    add(QStringLiteral("Archiveer"), QStringLiteral("archivebox"), [this] { m_session.archiveSelected(); })
        ->setToolTip(QStringLiteral("Archiveer (A)"));
    add(QStringLiteral("Verwijder"), QStringLiteral("trash"), [this] { m_session.deleteSelected(); });

    auto *spacer = new QWidget(m_toolbar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_toolbar->addWidget(spacer);
    m_searchSlot->setObjectName(QStringLiteral("searchSlot"));
    auto *slotLayout = new QHBoxLayout(m_searchSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    m_toolbar->addWidget(m_searchSlot);

    m_listColumn->addToToolbar(m_toolbar, m_searchSlot);

    auto *watch = new SessionWatch(&m_session, this);
    connect(watch, &SessionWatch::changed, this, &MailView::updateToolbar);
    updateToolbar();
}

MailListView *MailView::list() const
{
    return m_listColumn->list();
}

QAction *MailView::toolbarAction(const QString &title) const
{
    return m_toolbar->findChild<QAction *>(title, Qt::FindDirectChildrenOnly);
}

void MailView::updateToolbar()
{
    const bool canReply = m_session.canReply();
    toolbarAction(QStringLiteral("Nieuw bericht"))->setEnabled(m_session.canCompose());
    toolbarAction(QStringLiteral("Antwoord"))->setEnabled(canReply);
    toolbarAction(QStringLiteral("Allen antwoorden"))->setEnabled(canReply);
    toolbarAction(QStringLiteral("Stuur door"))->setEnabled(canReply);
    toolbarAction(QStringLiteral("Archiveer"))->setEnabled(m_session.canArchive());
    toolbarAction(QStringLiteral("Verwijder"))->setEnabled(m_session.canActOnSelection());
}

void MailView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    DeleteKeyFilter::install(m_session);
}

void MailView::folderChanged()
{
    const auto &folder = m_session.selectedFolder();
    if (folder == m_shownFolder)
        return;
    m_shownFolder = folder;
    m_session.setMails(folder ? m_session.cache.mailsFor(*folder) : QList<MailSummary>());
    m_session.setSelectedMailIDs({});
    m_session.setListError(std::nullopt);
    m_session.setSearchText(QString());
    m_session.wantsSelection = true;
    m_session.selectWantedMail();
    start(m_session, &Session::loadList);
}

void MailView::selectionChanged()
{
    const auto now = single(m_session.selectedMailIDs());
    if (now == m_singleSelection)
        return;
    m_singleSelection = now;
    start(m_session, &Session::openSelectedMail);
}
