#include "ui/Confirmations.h"

#include "async/Spawn.h"
#include "session/Session.h"

#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace {

// A window-modal question with the action and "Annuleer", which is both the default (Return)
// and the escape button.
QMessageBox *question(QWidget *window, const QString &action, QMessageBox::ButtonRole role)
{
    auto *box = new QMessageBox(window);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    box->setIcon(QMessageBox::Question);
    auto *perform = box->addButton(action, role);
    perform->setObjectName(QStringLiteral("perform"));
    perform->setAccessibleName(action);
    auto *cancel = box->addButton(QStringLiteral("Annuleer"), QMessageBox::RejectRole);
    cancel->setAccessibleName(cancel->text());
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    return box;
}

// The message box's informative label is left on AutoText by Qt, with links opened; the texts
// here name folders from outside, so the label shows plain text.
void setPlainInformativeText(QMessageBox *box, const QString &text)
{
    box->setInformativeText(text);
    if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"))) {
        label->setTextFormat(Qt::PlainText);
        label->setOpenExternalLinks(false);
    }
}

bool performed(QMessageBox *box)
{
    const auto *clicked = box->clickedButton();
    return clicked && clicked->objectName() == QLatin1String("perform");
}

} // namespace

Confirmations::Confirmations(Session &session, QWidget *window) : QObject(window), m_session(session), m_window(window)
{
    connect(&m_session, &Session::confirmFinalDeleteChanged, this, &Confirmations::followFinalDelete);
    connect(&m_session, &Session::confirmUnsubscribeChanged, this, &Confirmations::followUnsubscribe);
    connect(&m_session, &Session::selectionChanged, this, &Confirmations::updateFinalDeleteTexts);
    connect(&m_session, &Session::selectedFolderChanged, this, &Confirmations::updateFinalDeleteTexts);
    // A question already asked opens once the window is on screen, so it attaches to the window.
    QTimer::singleShot(0, this, [this] {
        followFinalDelete();
        followUnsubscribe();
    });
}

QString Confirmations::finalDeleteTitle(qsizetype count)
{
    if (count < 2)
        return QStringLiteral("Dit bericht definitief verwijderen?");
    return QStringLiteral("Deze ") + QLocale().toString(count) + QStringLiteral(" berichten definitief verwijderen?");
}

QString Confirmations::finalDeleteMessage(qsizetype count, const std::optional<Folder> &folder)
{
    const bool one = count < 2;
    return (one ? QStringLiteral("Het staat") : QStringLiteral("Ze staan")) + QStringLiteral(" in ")
        + (folder ? folder->displayName() : QStringLiteral("deze map")) + QStringLiteral(" en ")
        + (one ? QStringLiteral("kan") : QStringLiteral("kunnen")) + QStringLiteral(" daarna niet meer terug.");
}

QString Confirmations::unsubscribeMessage(bool icloud)
{
    return icloud ? QStringLiteral("Mavrel stuurt het afmeldverzoek (één klik, RFC 8058), niet via je browser.")
                  : QStringLiteral("Tuta stuurt het afmeldverzoek namens jou (één klik, RFC 8058). Je adres gaat niet via je browser.");
}

void Confirmations::followFinalDelete()
{
    if (!m_session.confirmFinalDelete()) {
        if (m_finalDelete)
            m_finalDelete->done(QMessageBox::Cancel);
        return;
    }
    if (m_finalDelete)
        return;
    m_finalDelete = question(m_window, QStringLiteral("Verwijder definitief"), QMessageBox::DestructiveRole);
    updateFinalDeleteTexts();
    QPointer<QMessageBox> box = m_finalDelete;
    connect(box, &QMessageBox::finished, this, [this, box] {
        const bool confirmed = box && performed(box);
        if (confirmed)
            m_session.performDelete();
        m_session.setConfirmFinalDelete(false);
    });
    m_finalDelete->open();
}

void Confirmations::updateFinalDeleteTexts()
{
    if (!m_finalDelete)
        return;
    const qsizetype count = m_session.selectedMailIDs().size();
    m_finalDelete->setText(finalDeleteTitle(count));
    setPlainInformativeText(m_finalDelete, finalDeleteMessage(count, m_session.selectedFolder()));
}

void Confirmations::followUnsubscribe()
{
    if (!m_session.confirmUnsubscribe()) {
        if (m_unsubscribe)
            m_unsubscribe->done(QMessageBox::Cancel);
        return;
    }
    if (m_unsubscribe)
        return;
    m_unsubscribe = question(m_window, QStringLiteral("Afmelden"), QMessageBox::AcceptRole);
    m_unsubscribe->setText(QStringLiteral("Afmelden voor deze nieuwsbrief?"));
    setPlainInformativeText(m_unsubscribe, unsubscribeMessage(m_session.selectionIsICloud()));
    QPointer<QMessageBox> box = m_unsubscribe;
    connect(box, &QMessageBox::finished, this, [this, box] {
        if (box && performed(box)) {
            QPointer<Session> session(&m_session);
            Async::spawn([session]() -> QCoro::Task<> {
                if (session)
                    co_await session->unsubscribeConfirmed();
            });
        }
        m_session.setConfirmUnsubscribe(false);
    });
    m_unsubscribe->open();
}
