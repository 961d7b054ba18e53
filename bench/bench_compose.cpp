// The compose window's address completion as the user feels it: a keystroke in "Aan" until the
// suggestion list shows its new rows, and the rebuild of the address book the window starts on
// opening. Both need a Secret Service for the session; as root, on one line:
//   QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu QTWEBENGINE_DISABLE_SANDBOX=1
//   tests/session/with-keyring.sh build/bench/mavrel_bench --benchmark_filter=compose

#include "BenchEnvironment.h"
#include "Session.h"
#include "support/RunTask.h"
#include "ui/compose/ComposeView.h"
#include "ui/compose/RecipientCompletion.h"
#include "ui/compose/SuggestionList.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

const QStringList givenNames{QStringLiteral("Anna"), QStringLiteral("Bas"), QStringLiteral("Carla"), QStringLiteral("Dirk"), QStringLiteral("Els"),
                             QStringLiteral("Floor"), QStringLiteral("Gijs"), QStringLiteral("Hanneke"), QStringLiteral("Ivo"), QStringLiteral("Janneke")};
const QStringList familyNames{QStringLiteral("de Vries"), QStringLiteral("Jansen"), QStringLiteral("Bakker"), QStringLiteral("Visser"),
                              QStringLiteral("Smit"), QStringLiteral("Meijer"), QStringLiteral("de Boer"), QStringLiteral("Mulder")};

// The n-th person of a varied address book: names repeat, addresses do not.
Address person(int n, const QString &domain)
{
    const QString given = givenNames.at(n % givenNames.size());
    const QString family = familyNames.at((n / givenNames.size()) % familyNames.size());
    return Address{given + u' ' + family, given.toLower() + u'.' + QString::number(n) + u'@' + domain};
}

QList<Address> people(int count, const QString &domain)
{
    QList<Address> list;
    list.reserve(count);
    for (int n = 0; n < count; ++n)
        list.append(person(n, domain));
    return list;
}

// A session over temporary folders whose web client never loads (no event loop turns between
// its start and the measurements).
struct ComposeBench {
    QTemporaryDir dir;
    std::unique_ptr<Session> session;

    ComposeBench()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("nl.quorvale.mavrel.*=false"));
        SessionEnvironment environment = benchEnvironment(dir);
        environment.feedEndpointFile = std::nullopt;
        session = std::make_unique<Session>(environment);
    }
};

void sendKey(QWidget *target, int key, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

// One letter typed after "an" in "Aan" with 5,000 addresses in the book, until the list has its
// new rows ("rows set ms") and has painted them (the time); Backspace (not timed) takes the
// letter back.
void compose_keystroke_5000(benchmark::State &state)
{
    ComposeBench bench;
    ComposeView view(*bench.session, Compose::new_(), nullptr);
    view.show();
    // The rebuild the window starts on showing runs first; this book replaces its result.
    QApplication::processEvents();
    AddressSuggestions book;
    for (const Address &each : people(5000, QStringLiteral("voorbeeld.nl")))
        book.add(each, 1);
    bench.session->setAddressBook(book);
    QLineEdit *to = nullptr;
    for (QLineEdit *each : view.findChildren<QLineEdit *>())
        if (each->accessibleName() == u"Aan")
            to = each;
    to->setFocus();
    to->setText(QStringLiteral("an"));
    SuggestionList *list = view.completion()->list();
    QApplication::processEvents();
    double updated = 0; // milliseconds until the rows were set, summed
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        sendKey(to, Qt::Key_N, QStringLiteral("n"));
        updated += double(timer.nsecsElapsed()) / 1e6;
        list->repaint();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (!list->isVisible() || list->rows().isEmpty())
            state.SkipWithError("no suggestions for \"ann\"");
        sendKey(to, Qt::Key_Backspace, QString());
    }
    state.counters["rows"] = double(list->rows().size());
    state.counters["rows set ms"] = updated / double(state.iterations());
}
BENCHMARK(compose_keystroke_5000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200)->Repetitions(5)->ReportAggregatesOnly(true);

// The book rebuilt when the window opens: 5,000 contacts, 500 remembered recipients and 40
// cached lists of 50 mails.
void compose_rebuild_address_suggestions(benchmark::State &state)
{
    ComposeBench bench;
    Session &session = *bench.session;
    session.contactAddresses = people(5000, QStringLiteral("contacten.nl"));
    for (const Address &each : people(500, QStringLiteral("verstuurd.nl")))
        session.sentRecipients.add({each}, session.now());
    for (int l = 0; l < 40; ++l) {
        Folder folder;
        folder.id = {QStringLiteral("sets"), QStringLiteral("folder-%1").arg(l)};
        folder.name = QStringLiteral("Map %1").arg(l);
        folder.entries = QStringLiteral("entries-%1").arg(l);
        QList<MailSummary> mails;
        for (int m = 0; m < 50; ++m) {
            const Address sender = person(l * 50 + m, QStringLiteral("afzender.nl"));
            MailSummary mail;
            mail.id = {folder.id.at(1), QString::number(m)};
            mail.senderName = sender.name;
            mail.senderAddress = sender.address;
            mail.isNewsletter = m % 10 == 0;
            mails.append(mail);
        }
        session.cache.store(mails, folder);
    }
    for (auto _ : state)
        runTask(session.rebuildAddressSuggestions());
    state.counters["entries"] = double(session.addressBook().entries().size());
}
BENCHMARK(compose_rebuild_address_suggestions)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
