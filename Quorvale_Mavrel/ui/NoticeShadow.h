#pragma once

#include <QPointer>
#include <QWidget>

class NoticeView;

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

    QPointer<NoticeView> m_notice;
};
