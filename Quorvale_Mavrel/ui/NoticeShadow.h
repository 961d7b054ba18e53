#pragma once

#include <QPointer>
#include <QWidget>

class NoticeView;
class QGraphicsOpacityEffect;

// The soft shadow under a notice (black at 33 %, radius 6, 2 points down), a widget behind it
// in the same parent that follows it, fades with it and lets every click through.
class NoticeShadow : public QWidget {
    Q_OBJECT

public:
    explicit NoticeShadow(NoticeView *notice);

    static constexpr int radius = 6;
    static constexpr int offset = 2;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void follow();

    // Held as a plain widget and its effect: events reach the filter while the notice is being
    // destroyed, when it is no longer a NoticeView.
    QPointer<QWidget> m_notice;
    QPointer<QGraphicsOpacityEffect> m_fade;
};
