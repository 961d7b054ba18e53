#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
struct MailDetails;

// The bar above a mail whose remote content is blocked: what was blocked, and a button that
// loads it anyway.
class PrivacyBanner : public QWidget {
    Q_OBJECT

public:
    explicit PrivacyBanner(QWidget *parent = nullptr);

    void display(const MailDetails &details);

    // "5 externe afbeeldingen geblokkeerd, waarvan 2 trackers · 1 link opgeschoond"
    static QString summary(qint64 remoteImages, qint64 trackers, qint64 cleanedLinks);
    static QString symbol(qint64 trackers);
    static QString buttonTitle(qint64 trackers);
    // Empty without cleaned links.
    static QString toolTip(qint64 cleanedLinks);

    QLabel *summaryLabel() const { return m_text; }
    QPushButton *button() const { return m_button; }
    QString shownSymbol() const { return m_symbolName; }

signals:
    void loadRequested();

private:
    QLabel *m_icon;
    QLabel *m_text;
    QPushButton *m_button;
    QString m_symbolName;
};
