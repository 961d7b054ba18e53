#pragma once

#include <QFont>
#include <QWidget>

// A small turning indicator beside a secondary text, both centred: "Bijwerken…", "Tuta
// verbinden…".
class ProgressLabel : public QWidget {
    Q_OBJECT

public:
    ProgressLabel(const QString &text, const QFont &font, int padding, QWidget *parent = nullptr);
};
