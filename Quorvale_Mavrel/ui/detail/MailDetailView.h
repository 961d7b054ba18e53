#pragma once

#include "model/Address.h"
#include "model/Feed.h"
#include "model/Folder.h"
#include "model/MailDetails.h"
#include "model/MailSummary.h"

#include <QWidget>
#include <optional>

class AttachmentStrip;
class QColor;
class Avatar;
class LooksLikeNewsletterBar;
class MailBodyView;
class PrivacyBanner;
class QLabel;
class QPushButton;
class QStackedWidget;
class Session;
class Spinner;

// The opened mail in the detail column: its header at once from the list row, then the
// recipients, unsubscribe control and attachments, the privacy banner and the body once the
// details of this mail arrive; a placeholder while it loads or waits for the network. One
// instance serves mail after mail; remote content allowed for one mail is not carried over.
class MailDetailView : public QWidget {
    Q_OBJECT

public:
    enum class Content { body, waiting, loading };

    explicit MailDetailView(Session &session, QWidget *parent = nullptr);

    void display(const MailSummary &mail);
    // The column showed something else: the next mail starts fresh.
    void reset();

    bool allowRemoteContent() const { return m_allowRemoteContent; }
    Content content() const;
    const std::optional<MailSummary> &mail() const { return m_mail; }

    // The details of `mail` when the session holds this mail's, else none.
    static const MailDetails *detailsOf(const Session &session, const Id &mail);
    static bool showsNewsletterBar(const MailDetails &details, const MailSummary &mail,
        const std::optional<Folder> &folder, const Feed &feed);
    // "Aan: a, b" as rich text made only of escaped pieces.
    static QString addressLine(const QString &label, const QList<Address> &addresses, const QColor &labelColour);
    static QString senderText(const MailSummary &mail);
    static QString dateText(const Date &received);

    QLabel *subjectLabel() const { return m_subject; }
    QLabel *senderLabel() const { return m_sender; }
    QLabel *dateLabel() const { return m_date; }
    QLabel *toLabel() const { return m_to; }
    QLabel *ccLabel() const { return m_cc; }
    QPushButton *unsubscribeButton() const { return m_unsubscribe; }
    QPushButton *bodyUnsubscribeLink() const { return m_bodyUnsubscribe; }
    AttachmentStrip *attachmentStrip() const { return m_attachments; }
    PrivacyBanner *privacyBanner() const { return m_banner; }
    // The newsletter suggestion bar of the mail shown, while it applies.
    LooksLikeNewsletterBar *newsletterBar() const { return m_newsletterBar; }
    MailBodyView *bodyView();
    QLabel *offlineLabel() const { return m_offline; }
    Spinner *waitingSpinner() const { return m_waitingSpinner; }

private:
    void refresh();
    QColor secondaryColour() const;
    void loadRemoteContent();
    QWidget *makeHeader();
    QWidget *makeWaiting();
    QWidget *makeLoading();
    void showNewsletterBar(bool shown);

    Session &m_session;
    std::optional<MailSummary> m_mail;
    bool m_allowRemoteContent = false;

    Avatar *m_avatar;
    QLabel *m_subject;
    QLabel *m_sender;
    QLabel *m_date;
    QPushButton *m_unsubscribe;
    QPushButton *m_bodyUnsubscribe;
    QLabel *m_to;
    QLabel *m_cc;
    AttachmentStrip *m_attachments;
    QStackedWidget *m_content;
    QWidget *m_bodyPage;
    LooksLikeNewsletterBar *m_newsletterBar = nullptr; // made for the mail it offers to move
    Id m_newsletterBarFor;
    PrivacyBanner *m_banner;
    MailBodyView *m_body = nullptr;
    QWidget *m_waiting;
    QLabel *m_waitingPreview;
    QLabel *m_offline;
    Spinner *m_waitingSpinner;
    QWidget *m_loading;
    QLabel *m_loadingPreview;
};
