#pragma once

// What the mail list shows over itself when it has nothing to show.
enum class ListEmptyState { none, noResults, loading, noMail };

struct ListEmptyInputs {
    bool hasResults = false;     // search results are present
    bool resultsEmpty = false;
    bool searching = false;
    bool mailsEmpty = false;
    bool loading = false;        // the selected folder's list is loading
    bool stale = false;
    bool offline = false;
    bool hasListError = false;
};

// The first matching case: a search without results once it has ended; nothing over results
// or a running search; a spinner for an empty list that is loading or about to refresh; "Geen
// mail" for any other empty list.
ListEmptyState listEmptyState(const ListEmptyInputs &in);
