#include "ui/SubjectList.h"

#include "session/Session.h"
#include "ui/MailListModel.h"

#include <QItemSelectionModel>

SubjectList::SubjectList(Session &session, QWidget *parent)
    : QListView(parent), m_session(session), m_model(new MailListModel(session, this))
{
    setObjectName(QStringLiteral("mailList"));
    setAccessibleName(QStringLiteral("Berichten"));
    setModel(m_model);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setUniformItemSizes(true);
    setTextElideMode(Qt::ElideRight);
    setFrameShape(QFrame::NoFrame);
    setStyleSheet(QStringLiteral("QListView::item { padding: 3px 8px; }"));
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &SubjectList::takeViewSelection);
    connect(m_model, &QAbstractItemModel::modelReset, this, &SubjectList::showSessionSelection);
    connect(&m_session, &Session::selectionChanged, this, &SubjectList::showSessionSelection);
    showSessionSelection();
}

void SubjectList::showSessionSelection()
{
    if (m_syncing)
        return;
    m_syncing = true;
    QItemSelection selection;
    int first = -1;
    for (const Id &id : m_session.selectedMailIDs()) {
        const int row = m_model->row(id);
        if (row < 0)
            continue;
        const QModelIndex index = m_model->index(row);
        selection.select(index, index);
        if (first < 0 || row < first)
            first = row;
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    if (first >= 0) {
        selectionModel()->setCurrentIndex(m_model->index(first), QItemSelectionModel::NoUpdate);
        scrollTo(m_model->index(first));
    }
    m_syncing = false;
}

void SubjectList::takeViewSelection()
{
    if (m_syncing)
        return;
    Session::IdSet ids;
    for (const QModelIndex &index : selectionModel()->selectedRows())
        ids.insert(index.data(MailListModel::IdRole).value<Id>());
    if (ids == m_session.selectedMailIDs())
        return;
    m_syncing = true;
    m_session.setSelectedMailIDs(ids);
    m_syncing = false;
}
