#include "Session.h"

#include "async/Sleep.h"
#include "model/QuoteDateStyle.h"
#include "support/Logging.h"
#include "tuta/BridgeValue.h"

#include <QPointer>

using namespace std::chrono_literals;

namespace {

// Only a text that stood still this long reaches the web client.
constexpr Clock::Duration searchPause = 350ms;
constexpr qint64 searchLimit = 100;

bool trimmedAway(QChar character)
{
    return character == u'\t' || character.category() == QChar::Separator_Space;
}

} // namespace

QString Session::searchQuery(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && trimmedAway(text.at(begin)))
        ++begin;
    while (end > begin && trimmedAway(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

void Session::searchTextEdited()
{
    if (searchTask)
        searchTask->cancel();
    searchTask.reset();
    const QString query = searchQuery(m_searchText);
    if (query.isEmpty()) {
        setSearchResults(std::nullopt);
        setSearching(false);
        return;
    }
    const QPointer<Session> self(this);
    searchTask = Task::start([self, query](CancelToken token) -> QCoro::Task<> {
        if (self)
            co_await self->runSearch(query, token);
    }, this);
}

QCoro::Task<> Session::runSearch(QString query, CancelToken token)
{
    const QPointer<Session> self(this);
    co_await Async::sleepFor(searchPause, token, clock());
    if (!self || token.isCancelled())
        co_return;
    setSearching(true);
    std::optional<TutaMail::SearchResult> answer;
    std::exception_ptr failure;
    try {
        answer = co_await mail->search(query, searchLimit);
    } catch (...) {
        failure = std::current_exception();
    }
    // A cancelled task is no longer the current one: a newer search, or an empty text, owns
    // `searching` now.
    if (!self || token.isCancelled())
        co_return;
    if (failure) {
        report(failure, QStringLiteral("search"));
        setSearching(false);
        co_return;
    }
    if (searchQuery(m_searchText) != query) {
        setSearching(false);
        co_return;
    }
    const auto count = static_cast<long>(answer->mails.size());
    setSearchResults(std::move(answer->mails));
    setIndexedSince(answer->indexedSince);
    qCInfo(logSession, "search: %ld results", count);
    setSearching(false);
}

QCoro::Task<> Session::extendSearchIndex()
{
    const Date base = m_indexedSince.value_or(now());
    if (base == BridgeValue::distantPast)
        co_return;
    // A year back on the user's calendar, at the same time of day.
    const QDateTime from = base.toDateTime().toLocalTime();
    const QDateTime back = from.addYears(-1);
    if (!back.isValid())
        co_return;
    const Date target = base.addingSeconds(double(from.msecsTo(back)) / 1000.0);
    const QPointer<Session> self(this);
    try {
        co_await mail->extendIndex(target);
    } catch (...) {
        if (self)
            report(std::current_exception(), QStringLiteral("extend index"));
        co_return;
    }
    if (!self)
        co_return;
    // ICU's month in its standalone form: QLocale's "MMMM" is genitive in some languages.
    const QuoteDateStyle month(QLocale(), QTimeZone::systemTimeZone(), u"yMMMM");
    showNotice(QStringLiteral("Index wordt uitgebreid tot ") + month.format(target));
}

void Session::endSearch()
{
    if (searchTask)
        searchTask->cancel();
    searchTask.reset();
    setSearchText(QString());
    setSearchResults(std::nullopt);
    setIndexedSince(std::nullopt);
    setSearching(false);
}
