#pragma once

#include <QFont>

// The text styles of a mail row, taken from the application font: body for sender and
// subject, callout for the date and the preview, caption for the snooze line and the
// paperclip, caption 2 for the reply marks.
struct RowFonts {
    QFont body;
    QFont callout;
    QFont caption;
    QFont caption2;

    static RowFonts from(const QFont &body);
    static RowFonts current();
};
