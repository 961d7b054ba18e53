#pragma once

#include <QString>
#include <exception>

// A failed fetch of a mail's details, as the session treats it.
struct FetchFailure {
    QString description; // for the log and the user's text
    bool notFound = false; // the message has left its folder on the server

    static FetchFailure of(const std::exception_ptr &error);
};
