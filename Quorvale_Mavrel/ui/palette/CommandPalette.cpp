#include "ui/palette/CommandPalette.h"

#include "model/PaletteRecents.h"
#include "platform/Settings.h"
#include "session/Session.h"
#include "ui/Icons.h"
#include "ui/SessionWatch.h"
#include "ui/TextStyles.h"
#include "ui/palette/PaletteCommands.h"
#include "ui/palette/PaletteListModel.h"
#include "ui/palette/PaletteRanking.h"
#include "ui/palette/PaletteRowDelegate.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QVBoxLayout>

namespace {

constexpr int symbolSize = 18;

} // namespace

CommandPalette::CommandPalette(Session &session, Perform perform, std::function<void()> dismiss,
                               std::function<void()> openSettings, QWidget *parent)
    : QWidget(parent), m_session(session), m_perform(std::move(perform)), m_dismiss(std::move(dismiss)),
      m_openSettings(std::move(openSettings)), m_symbol(new QLabel(this)), m_field(new QLineEdit(this)), m_list(new QListView(this)),
      m_model(new PaletteListModel(this))
{
    setObjectName(QStringLiteral("commandPalette"));
    setFixedSize(size);

    QFont font = TextStyles::title3();
    font.setBold(false);
    m_field->setFont(font);
    m_field->setFrame(false);
    // A plain field: its text stands on the sheet, without a box of its own.
    QPalette plain = m_field->palette();
    plain.setColor(QPalette::Base, Qt::transparent);
    m_field->setPalette(plain);
    m_field->installEventFilter(this);

    m_list->setAccessibleName(QStringLiteral("Opdrachten"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new PaletteRowDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The keys stay with the text field; the list only shows and takes clicks.
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);

    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(12, 12, 12, 12);
    searchRow->setSpacing(8);
    searchRow->addWidget(m_symbol);
    searchRow->addWidget(m_field, 1);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(searchRow);
    layout->addWidget(divider);
    layout->addWidget(m_list, 1);

    connect(m_field, &QLineEdit::textChanged, this, &CommandPalette::queryChanged);
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, &CommandPalette::takeViewSelection);
    connect(m_list, &QListView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid() && index.row() < shown().size())
            run(shown().at(index.row()));
    });
    auto *watch = new SessionWatch(&m_session, this);
    connect(watch, &SessionWatch::changed, this, &CommandPalette::refresh);

    refresh();
    select(shown().isEmpty() ? std::nullopt : std::optional(shown().first().id));
}

QList<PaletteCommand> CommandPalette::commands() const
{
    return PaletteCommands::make(m_session, m_openSettings);
}

QList<PaletteCommand> CommandPalette::visibleCommands() const
{
    const QString query = m_field->text();
    const bool movesOnly = m_session.paletteMovesOnly();
    const PaletteRecents recents(m_session.settings().text(recentsKey).value_or(QString()));
    QList<PaletteCommand> visible = PaletteRanking::rank(commands(), query, recents, movesOnly);
    const QString trimmed = query.trimmed();
    if (!trimmed.isEmpty() && !movesOnly)
        visible.append(PaletteCommands::search(m_session, trimmed));
    return visible;
}

const QList<PaletteCommand> &CommandPalette::shown() const
{
    return m_model->commands();
}

void CommandPalette::refresh()
{
    const bool movesOnly = m_session.paletteMovesOnly();
    m_symbol->setPixmap(Icons::symbol(movesOnly ? QStringLiteral("folder") : QStringLiteral("command"))
                            .pixmap(symbolSize, symbolSize, QIcon::Disabled));
    const QString label = movesOnly ? QStringLiteral("Verplaats naar…") : QStringLiteral("Wat wil je doen?");
    m_field->setPlaceholderText(label);
    m_field->setAccessibleName(label);

    m_syncing = true;
    m_model->setCommands(visibleCommands());
    m_syncing = false;
    // The selection is kept by id, also while its command is not shown.
    showSelection();
}

void CommandPalette::queryChanged()
{
    refresh();
    select(shown().isEmpty() ? std::nullopt : std::optional(shown().first().id));
}

void CommandPalette::select(std::optional<QString> id)
{
    m_selection = std::move(id);
    showSelection();
    const int row = m_selection ? m_model->row(*m_selection) : -1;
    if (row >= 0)
        m_list->scrollTo(m_model->index(row), QAbstractItemView::EnsureVisible);
}

void CommandPalette::showSelection()
{
    const int row = m_selection ? m_model->row(*m_selection) : -1;
    m_syncing = true;
    if (row < 0)
        m_list->selectionModel()->clear();
    else
        m_list->selectionModel()->setCurrentIndex(m_model->index(row), QItemSelectionModel::ClearAndSelect);
    m_syncing = false;
}

void CommandPalette::takeViewSelection()
{
    if (m_syncing)
        return;
    const QModelIndexList selected = m_list->selectionModel()->selectedIndexes();
    if (!selected.isEmpty())
        select(shown().at(selected.first().row()).id);
}

void CommandPalette::run(const PaletteCommand &command)
{
    // One command per opening, however fast the keys and clicks come.
    if (m_ran)
        return;
    m_ran = true;
    if (command.id != PaletteCommands::searchId) {
        PaletteRecents recents(m_session.settings().text(recentsKey).value_or(QString()));
        recents.used(command.id);
        m_session.settings().setText(recentsKey, recents.stored());
    }
    m_perform(command.run);
    m_dismiss();
}

void CommandPalette::submit()
{
    const auto &list = shown();
    if (list.isEmpty())
        return;
    const int row = m_selection ? m_model->row(*m_selection) : -1;
    run(list.at(row >= 0 ? row : 0));
}

void CommandPalette::moveSelection(int delta)
{
    const auto &list = shown();
    if (list.isEmpty())
        return;
    const int row = m_selection ? m_model->row(*m_selection) : -1;
    const qsizetype target = row >= 0 ? row + delta : (delta > 0 ? 0 : list.size() - 1);
    select(list.at(std::clamp<qsizetype>(target, 0, list.size() - 1)).id);
}

bool CommandPalette::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_field || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    switch (static_cast<QKeyEvent *>(event)->key()) {
    case Qt::Key_Down:
        moveSelection(+1);
        return true;
    case Qt::Key_Up:
        moveSelection(-1);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        submit();
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

void CommandPalette::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_field->setFocus(Qt::OtherFocusReason);
}
