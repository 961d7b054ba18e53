#pragma once

#include "model/Address.h"

#include <QFrame>
#include <QList>
#include <QPixmap>

class QVBoxLayout;
class SuggestionRow;

// The suggested addresses under the focused recipient field: a rounded panel, 340 wide, with a
// thin outline and a soft shadow, one row per address, the highlighted one tinted. A child of
// the compose window laid over what follows the field: a popup window would take the focus.
// The widget reaches past the panel by the shadow's margin on every side.
class SuggestionList : public QFrame {
    Q_OBJECT

public:
    static constexpr int panelWidth = 340;
    static constexpr int shadowMargin = 8;

    explicit SuggestionList(QWidget *parent);

    // Shows these addresses; a highlight beyond the end tints no row.
    void setSuggestions(const QList<Address> &addresses, int highlighted);
    QList<SuggestionRow *> rows() const;

    // Puts the panel's top left corner here, in the parent's coordinates.
    void movePanel(const QPoint &corner);
    // The panel without its shadow, in the parent's coordinates.
    QRect panelGeometry() const;

signals:
    void chosen(const Address &address);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRectF panel() const;
    // The shadow of a panel of this widget's size, drawn once per size: painting it with each
    // keystroke would cost more than finding the suggestions.
    const QPixmap &shadow();

    QVBoxLayout *m_layout;
    QList<SuggestionRow *> m_rows; // made once, then reused
    qsizetype m_shown = 0;
    QPixmap m_shadow;
};
