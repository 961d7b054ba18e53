#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

// Frames the bytes of an SMTP connection into replies: lines ending in CR LF that start with a
// three-digit code, a "-" (or any character but a blank) after the code continuing the reply.
// Bounds what a server can make us hold: the length of a line and the number of lines of one
// reply. Knows nothing of the dialogue.
class SMTPReplyReader {
public:
    static constexpr qsizetype defaultMaximumLineBytes = 64 * 1024;
    static constexpr int defaultMaximumLines = 1000;

    struct Reply {
        int code = 0;
        QString text; // the texts after the code, joined with blanks

        bool operator==(const Reply &) const = default;
    };

    enum class Status { reply, needMore, malformed };

    explicit SMTPReplyReader(qsizetype maximumLineBytes = defaultMaximumLineBytes, int maximumLines = defaultMaximumLines);

    void append(QByteArrayView bytes);

    // The next complete reply into `reply`, or what stops it: more bytes are needed, or the
    // stream holds no reply (a line without a code, too long, or too many lines), after which
    // it cannot be read any further and refused() tells what was refused.
    Status next(Reply &reply);

    // The start of what made next() give Status::malformed, as text.
    const QString &refused() const { return m_refused; }

    // Received bytes not yet taken into a line.
    const QByteArray &unread() const { return m_buffer; }

private:
    Status refuse(QString text);

    qsizetype m_maximumLineBytes;
    int m_maximumLines;
    QByteArray m_buffer;
    // The reply being read.
    QStringList m_texts;
    QString m_firstLine;
    QString m_refused;
    bool m_malformed = false;
};
