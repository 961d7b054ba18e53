#pragma once

#include "model/Address.h"

#include <QFrame>
#include <QList>

class QVBoxLayout;
class SuggestionRow;

// The suggested addresses under the focused recipient field: a rounded panel, 340 wide, with a
// thin outline and a soft shadow, one row per address, the highlighted one tinted. A child of
// the compose window laid over what follows the field: a popup window would take the focus.
class SuggestionList : public QFrame {
    Q_OBJECT

public:
    static constexpr int width = 340;

    explicit SuggestionList(QWidget *parent);

    // Shows these addresses; a highlight beyond the end tints no row.
    void setSuggestions(const QList<Address> &addresses, int highlighted);
    QList<SuggestionRow *> rows() const;

signals:
    void chosen(const Address &address);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_layout;
    QList<SuggestionRow *> m_rows; // made once, then reused
    qsizetype m_shown = 0;
};
