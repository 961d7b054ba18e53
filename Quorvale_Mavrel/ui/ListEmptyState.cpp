#include "ui/ListEmptyState.h"

ListEmptyState listEmptyState(const ListEmptyInputs &in)
{
    if (in.hasResults && in.resultsEmpty && !in.searching)
        return ListEmptyState::noResults;
    if (in.hasResults)
        return ListEmptyState::none;
    if (in.mailsEmpty && (in.loading || (in.stale && !in.offline && !in.hasListError)))
        return ListEmptyState::loading;
    if (in.mailsEmpty)
        return ListEmptyState::noMail;
    return ListEmptyState::none;
}
