#pragma once

#include <QWidget>

class ElidedLabel;
class ICloudSettings;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QPushButton;
class SenderList;
class Session;

// All of the user's settings in one grouped form, each change stored at once: the iCloud
// accounts, the preview lines of the list, the Nextcloud folder, the newsletter rules, whether
// this program handles mailto links, and an about row.
class SettingsView : public QWidget {
    Q_OBJECT

public:
    explicit SettingsView(Session &session, QWidget *parent = nullptr);

    // A stored folder path as shown: the home folder as "~", or "Nog niet gekozen".
    static QString folderText(const QString &stored);

    bool isDefaultMailApp() const { return m_isDefaultMailApp; }
    void checkDefaultMailApp();
    void makeDefaultMailApp();

    ICloudSettings *icloud() const { return m_icloud; }
    QComboBox *previewPicker() const { return m_preview; }
    ElidedLabel *nextcloudLabel() const { return m_nextcloud; }
    QCheckBox *autoFileToggle() const { return m_autoFile; }
    SenderList *alwaysFeedList() const { return m_always; }
    SenderList *keepInInboxList() const { return m_keep; }
    QLabel *mailAppLabel() const { return m_mailApp; }
    QPushButton *makeDefaultButton() const { return m_makeDefault; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *makeGeneral();
    QWidget *makeNewsletters();
    QWidget *makeAbout();
    void showPreviewLines();
    void showNextcloudFolder();
    void showFeed();
    void showDefaultMailApp();

    Session &m_session;
    bool m_isDefaultMailApp = false;

    ICloudSettings *m_icloud;
    QComboBox *m_preview;
    ElidedLabel *m_nextcloud;
    QCheckBox *m_autoFile;
    QFormLayout *m_newsletterForm;
    SenderList *m_always;
    SenderList *m_keep;
    QLabel *m_mailApp;
    QPushButton *m_makeDefault;
};
