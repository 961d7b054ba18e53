#include "ui/Sidebar.h"

#include "session/Session.h"
#include "ui/SidebarDelegate.h"
#include "ui/SidebarModel.h"
#include "ui/ProgressLabel.h"
#include "ui/TextStyles.h"

#include <QHeaderView>
#include <QTreeView>
#include <QVBoxLayout>

Sidebar::Sidebar(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_model(new SidebarModel(session, this)), m_tree(new QTreeView(this)),
      m_connecting(new ProgressLabel(QStringLiteral("Tuta verbinden…"), TextStyles::caption(), 8, this))
{
    setObjectName(QStringLiteral("sidebar"));
    m_tree->setObjectName(QStringLiteral("folders"));
    m_tree->setAccessibleName(QStringLiteral("Mappen"));
    m_tree->setModel(m_model);
    m_tree->setItemDelegate(new SidebarDelegate(m_tree));
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(true);
    m_tree->setIndentation(12);
    m_tree->setFrameShape(QFrame::NoFrame);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setAnimated(false);
    m_tree->setExpandsOnDoubleClick(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_tree, 1);
    layout->addWidget(m_connecting);

    connect(m_model, &SidebarModel::rebuilt, this, &Sidebar::restore);
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this, &Sidebar::chosen);
    connect(m_tree, &QTreeView::expanded, this, [this](const QModelIndex &index) { expansionChanged(index, true); });
    connect(m_tree, &QTreeView::collapsed, this, [this](const QModelIndex &index) { expansionChanged(index, false); });
    connect(&m_session, &Session::selectedFolderChanged, this, &Sidebar::showSelectedFolder);
    connect(&m_session, &Session::stateChanged, this, &Sidebar::updateConnecting);
    restore();
    updateConnecting();
}

void Sidebar::restore()
{
    m_syncing = true;
    for (const QModelIndex &group : m_model->groups())
        m_tree->setExpanded(group, m_model->isExpanded(group));
    m_syncing = false;
    showSelectedFolder();
}

void Sidebar::showSelectedFolder()
{
    const auto &folder = m_session.selectedFolder();
    const QModelIndex index = folder ? m_model->indexOf(*folder) : QModelIndex();
    m_syncing = true;
    if (index.isValid())
        m_tree->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    else
        m_tree->selectionModel()->clearSelection();
    m_syncing = false;
}

void Sidebar::chosen(const QModelIndex &index)
{
    if (m_syncing)
        return;
    if (const auto folder = m_model->folder(index))
        m_session.selectFolder(*folder);
}

void Sidebar::expansionChanged(const QModelIndex &index, bool expanded)
{
    if (!m_syncing)
        m_model->setExpanded(index, expanded);
}

void Sidebar::updateConnecting()
{
    m_connecting->setVisible(m_session.state().kind != Session::State::Kind::loggedIn);
}
