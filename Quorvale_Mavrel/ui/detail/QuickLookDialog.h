#pragma once

#include <QDialog>
#include <QUrl>

class QLabel;
class QPdfDocument;
class QPdfView;
class QPlainTextEdit;
class QScrollArea;
class QStackedWidget;
class Session;

// A preview of a downloaded attachment, shown while the session's quickLook names a file:
// images through QImageReader, PDF through Qt PDF, text as plain text, anything else as its
// icon and name. Nothing is run or rendered as a page (an HTML file shows as its text).
// Closing it (Escape, Space, the title bar) clears quickLook.
class QuickLookDialog : public QDialog {
    Q_OBJECT

public:
    enum class Kind { image, pdf, text, other };

    explicit QuickLookDialog(Session &session, QWidget *parent = nullptr);
    ~QuickLookDialog() override;

    Kind kind() const { return m_kind; }
    QString shownText() const;
    QSize shownImageSize() const;
    int pdfPageCount() const;

    static constexpr qint64 textLimit = 1024 * 1024;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void follow();
    void preview(const QUrl &file);
    bool showImage(const QString &path);
    bool showPdf(const QString &path);
    bool showText(const QString &path);
    void showOther(const QString &path);

    Session &m_session;
    QStackedWidget *m_pages;
    QScrollArea *m_imageArea;
    QLabel *m_image;
    QPdfDocument *m_pdf;
    QPdfView *m_pdfView;
    QPlainTextEdit *m_text;
    QLabel *m_otherIcon;
    QLabel *m_otherName;
    Kind m_kind = Kind::other;
};
