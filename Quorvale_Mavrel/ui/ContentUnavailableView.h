#pragma once

#include <QWidget>

class QLabel;

// An empty state: a large symbol, a title and an optional description, centred. The texts may
// come from outside and are shown as plain text.
class ContentUnavailableView : public QWidget {
    Q_OBJECT

public:
    ContentUnavailableView(const QString &title, const QString &symbol, const QString &description = {}, QWidget *parent = nullptr);

    void set(const QString &title, const QString &symbol, const QString &description = {});

    QString title() const;
    QString description() const;

private:
    QLabel *m_symbol;
    QLabel *m_title;
    QLabel *m_description;
};
