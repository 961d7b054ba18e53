#include "ui/MailSheets.h"

#include "session/Session.h"
#include "ui/MainWindow.h"
#include "ui/MavrelApp.h"
#include "ui/Sheet.h"
#include "ui/actions/SnoozeSheet.h"
#include "ui/compose/ComposeView.h"
#include "ui/palette/CommandPalette.h"

#include <QTimer>

MailSheets::MailSheets(Session &session, QWidget *window) : QObject(window), m_session(session), m_window(window)
{
    connect(&m_session, &Session::composeChanged, this, &MailSheets::followCompose);
    connect(&m_session, &Session::snoozingChanged, this, &MailSheets::followSnooze);
    connect(&m_session, &Session::showingPaletteChanged, this, &MailSheets::followPalette);
    // A sheet is opened once the window is on screen, so it attaches to the window.
    QTimer::singleShot(0, this, [this] {
        followCompose();
        followSnooze();
        followPalette();
    });
}

Sheet *MailSheets::open(const QString &title, QWidget *content, std::function<void()> closed)
{
    auto *sheet = new Sheet(title, m_window);
    sheet->setContent(content);
    sheet->onClosed = std::move(closed);
    sheet->open();
    return sheet;
}

void MailSheets::followCompose()
{
    const auto &compose = m_session.compose();
    if (!compose) {
        if (m_compose)
            std::exchange(m_compose, nullptr)->dismiss();
        return;
    }
    if (m_compose && m_composeId == compose->id())
        return;
    if (m_compose)
        std::exchange(m_compose, nullptr)->dismiss();
    m_composeId = compose->id();
    auto *view = new ComposeView(m_session, *compose, m_window);
    view->onClosed = [this] {
        m_compose = nullptr;
        m_session.setCompose(std::nullopt);
    };
    view->open();
    m_compose = view;
}

void MailSheets::followSnooze()
{
    if (!m_session.snoozing()) {
        if (m_snooze)
            std::exchange(m_snooze, nullptr)->dismiss();
        return;
    }
    if (m_snooze)
        return;
    auto *sheet = new SnoozeSheet(m_session, [this] {
        if (m_snooze)
            m_snooze->reject();
    });
    m_snooze = open(QStringLiteral("Snooze tot…"), sheet, [this] {
        m_snooze = nullptr;
        m_session.setSnoozing(false);
    });
}

void MailSheets::followPalette()
{
    if (!m_session.showingPalette()) {
        if (m_palette) {
            std::exchange(m_palette, nullptr)->dismiss();
            paletteDismissed();
        }
        return;
    }
    if (m_palette)
        return;
    auto *palette = new CommandPalette(
        m_session, [this](std::function<void()> run) { perform(std::move(run)); },
        [this] {
            if (m_palette)
                m_palette->reject();
        },
        [this] { openSettings(); });
    m_palette = open(QStringLiteral("Opdrachten"), palette, [this] {
        m_palette = nullptr;
        m_session.setShowingPalette(false);
        paletteDismissed();
    });
}

void MailSheets::openSettings()
{
    if (auto *main = qobject_cast<MainWindow *>(m_window->window()))
        main->app().showSettings();
}

void MailSheets::perform(std::function<void()> run)
{
    m_paletteAction = std::move(run);
}

void MailSheets::paletteDismissed()
{
    m_session.setPaletteMovesOnly(false);
    // The command runs after the palette has gone, so a sheet it opens attaches to the window.
    QTimer::singleShot(0, this, [this] {
        if (auto action = std::exchange(m_paletteAction, {}))
            action();
    });
}
