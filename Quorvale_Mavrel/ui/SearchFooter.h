#pragma once

#include "support/Date.h"

#include <QLocale>
#include <QWidget>
#include <optional>

class QLabel;
class QPushButton;
class Session;
class Spinner;

// The bar under the search results: whether a search runs, how many results there are and how
// far back Tuta's index reaches, with a button that extends the index by a year.
class SearchFooter : public QWidget {
    Q_OBJECT

public:
    explicit SearchFooter(Session &session, QWidget *parent = nullptr);

    // "1 resultaat" or n " resultaten", then how far the index reaches.
    static QString statusText(qsizetype count, const std::optional<Date> &indexedSince, const QLocale &locale = QLocale());

    QString text() const;
    QPushButton *extendButton() const { return m_extend; }

private:
    void update();

    Session &m_session;
    Spinner *m_spinner;
    QLabel *m_status;
    QPushButton *m_extend;
};
