#include "ui/MailListView.h"

#include "platform/ContactPhotos.h"
#include "platform/Settings.h"
#include "session/Session.h"
#include "ui/ListKeys.h"
#include "ui/MailListModel.h"
#include "ui/MailRowDelegate.h"
#include "ui/actions/MailActions.h"

#include <QEvent>
#include <QItemSelectionModel>
#include <QMenu>
#include <algorithm>

MailListView::MailListView(Session &session, ContactPhotos &photos, QWidget *parent)
    : QListView(parent), m_session(session), m_model(new MailListModel(session, this)),
      m_delegate(new MailRowDelegate(photos, this))
{
    setObjectName(QStringLiteral("mailList"));
    setAccessibleName(QStringLiteral("Berichten"));
    setModel(m_model);
    setItemDelegate(m_delegate);
    m_delegate->setPreviewLines(session.settings().previewLines());
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setUniformItemSizes(!m_model->hasSnoozedRows());
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFrameShape(QFrame::NoFrame);
    setContextMenuPolicy(Qt::CustomContextMenu);
    installEventFilter(new ListKeys(session, this));

    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &MailListView::takeViewSelection);
    connect(m_model, &MailListModel::aboutToApply, this, [this] { m_syncing = true; });
    connect(m_model, &MailListModel::applied, this, &MailListView::rowsApplied);
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        setUniformItemSizes(!m_model->hasSnoozedRows());
        if (!m_syncing)
            showSessionSelection(false);
    });
    connect(m_model, &QAbstractItemModel::layoutChanged, this, [this] {
        if (uniformItemSizes() == m_model->hasSnoozedRows())
            setUniformItemSizes(!m_model->hasSnoozedRows());
    });
    connect(&m_session, &Session::selectionChanged, this, [this] { showSessionSelection(true); });
    connect(&m_session.settings(), &Settings::changed, this, [this](const QString &key) {
        if (key == Settings::previewLinesKey)
            setPreviewLines(m_session.settings().previewLines());
    });
    connect(&photos, &ContactPhotos::photoFound, m_model, &MailListModel::senderChanged);
    m_fillMenu = [&session](QMenu &menu) { MailActions(session).fill(menu); };
    connect(this, &QWidget::customContextMenuRequested, this, &MailListView::openContextMenu);
    showSessionSelection(true);
}

void MailListView::setPreviewLines(int lines)
{
    m_delegate->setPreviewLines(lines);
    relayout();
}

void MailListView::relayout()
{
    // A new row height: the view forgets the sizes it knows and lays the rows out again.
    setUniformItemSizes(!uniformItemSizes());
    setUniformItemSizes(!m_model->hasSnoozedRows());
    scheduleDelayedItemsLayout();
}

void MailListView::changeEvent(QEvent *event)
{
    QListView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        m_delegate->setFonts(RowFonts::from(font()));
        relayout();
    }
    if (event->type() == QEvent::ActivationChange)
        viewport()->update();
}

// The selection's accents follow whether the list has the focus.
void MailListView::focusInEvent(QFocusEvent *event)
{
    QListView::focusInEvent(event);
    viewport()->update();
}

void MailListView::focusOutEvent(QFocusEvent *event)
{
    QListView::focusOutEvent(event);
    viewport()->update();
}

void MailListView::rowsApplied()
{
    m_syncing = false;
    if (uniformItemSizes() == m_model->hasSnoozedRows()) {
        setUniformItemSizes(!m_model->hasSnoozedRows());
        scheduleDelayedItemsLayout();
    }
    showSessionSelection(false);
}

void MailListView::showSessionSelection(bool scroll)
{
    if (m_syncing)
        return;
    const QList<int> rows = m_model->rows(m_session.selectedMailIDs());
    QItemSelection selection;
    for (qsizetype i = 0; i < rows.size();) {
        qsizetype end = i;
        while (end + 1 < rows.size() && rows.at(end + 1) == rows.at(end) + 1)
            ++end;
        selection.select(m_model->index(rows.at(i)), m_model->index(rows.at(end)));
        i = end + 1;
    }
    m_syncing = true;
    const QItemSelection current = selectionModel()->selection();
    if (current.count() != selection.count() || current.indexes() != selection.indexes())
        selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    if (!rows.isEmpty()) {
        const QModelIndex first = m_model->index(rows.first());
        if (!selectionModel()->isSelected(currentIndex()))
            selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
        if (scroll)
            scrollTo(first);
    }
    m_syncing = false;
}

void MailListView::takeViewSelection()
{
    if (m_syncing)
        return;
    Session::IdSet ids;
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    ids.reserve(selected.size());
    for (const QModelIndex &index : selected)
        ids.insert(m_model->mailAt(index.row()).id);
    if (ids == m_session.selectedMailIDs())
        return;
    m_syncing = true;
    m_session.setSelectedMailIDs(std::move(ids));
    m_syncing = false;
}

void MailListView::openContextMenu(const QPoint &at)
{
    if (!m_fillMenu)
        return;
    // Opened without a nested event loop, so no second action runs inside the first.
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    m_fillMenu(*menu);
    if (menu->isEmpty()) {
        delete menu;
        return;
    }
    menu->popup(viewport()->mapToGlobal(at));
}
