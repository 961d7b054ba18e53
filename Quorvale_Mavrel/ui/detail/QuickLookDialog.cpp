#include "ui/detail/QuickLookDialog.h"

#include "session/Session.h"
#include "support/Utf8.h"
#include "ui/detail/FileIcon.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeDatabase>
#include <QPdfDocument>
#include <QPdfView>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

QuickLookDialog::QuickLookDialog(Session &session, QWidget *parent)
    : QDialog(parent, Qt::Tool), m_session(session), m_pages(new QStackedWidget(this)), m_imageArea(new QScrollArea),
      m_image(new QLabel), m_pdf(new QPdfDocument(this)), m_pdfView(new QPdfView), m_text(new QPlainTextEdit),
      m_otherIcon(new QLabel), m_otherName(new QLabel)
{
    setObjectName(QStringLiteral("quickLook"));
    setAccessibleName(QStringLiteral("Quick Look"));
    setModal(false);
    resize(720, 560);
    m_image->setAlignment(Qt::AlignCenter);
    m_imageArea->setWidget(m_image);
    m_imageArea->setWidgetResizable(true);
    m_imageArea->setAlignment(Qt::AlignCenter);
    m_pdfView->setDocument(m_pdf);
    m_pdfView->setPageMode(QPdfView::PageMode::MultiPage);
    m_pdfView->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    auto *other = new QWidget;
    auto *otherLayout = new QVBoxLayout(other);
    otherLayout->addStretch(1);
    otherLayout->addWidget(m_otherIcon, 0, Qt::AlignHCenter);
    m_otherName->setTextFormat(Qt::PlainText);
    m_otherName->setWordWrap(true);
    m_otherName->setAlignment(Qt::AlignHCenter);
    otherLayout->addWidget(m_otherName);
    otherLayout->addStretch(1);
    for (QWidget *page : {static_cast<QWidget *>(m_imageArea), static_cast<QWidget *>(m_pdfView),
             static_cast<QWidget *>(m_text), other})
        m_pages->addWidget(page);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);

    connect(&m_session, &Session::quickLookChanged, this, &QuickLookDialog::follow);
    connect(this, &QDialog::finished, this, [this] {
        if (m_session.quickLook())
            m_session.setQuickLook(std::nullopt);
    });
    follow();
}

QuickLookDialog::~QuickLookDialog()
{
    // The view lets go of the document before the document goes.
    m_pdfView->setDocument(nullptr);
}

void QuickLookDialog::follow()
{
    if (const auto &file = m_session.quickLook()) {
        preview(*file);
        show();
        raise();
        activateWindow();
    } else if (isVisible()) {
        hide();
    }
}

void QuickLookDialog::preview(const QUrl &file)
{
    const QString path = file.toLocalFile();
    m_pdf->close();
    m_image->clear();
    m_text->clear();
    setWindowTitle(QFileInfo(path).fileName());
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    if (type.name() == QLatin1String("application/pdf") && showPdf(path))
        return;
    if (type.name().startsWith(QLatin1String("image/")) && showImage(path))
        return;
    if (type.inherits(QStringLiteral("text/plain")) && showText(path))
        return;
    showOther(path);
}

bool QuickLookDialog::showImage(const QString &path)
{
    QImageReader reader(path); // its allocation limit stays: a hostile size is refused, not allocated
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull())
        return false;
    const qreal ratio = devicePixelRatioF();
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(ratio);
    m_image->setPixmap(pixmap);
    m_kind = Kind::image;
    m_pages->setCurrentWidget(m_imageArea);
    return true;
}

bool QuickLookDialog::showPdf(const QString &path)
{
    if (m_pdf->load(path) != QPdfDocument::Error::None || m_pdf->pageCount() < 1)
        return false;
    m_kind = Kind::pdf;
    m_pages->setCurrentWidget(m_pdfView);
    return true;
}

bool QuickLookDialog::showText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    m_text->setPlainText(Utf8::decodeLossy(file.read(textLimit)));
    m_kind = Kind::text;
    m_pages->setCurrentWidget(m_text);
    return true;
}

void QuickLookDialog::showOther(const QString &path)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    m_otherIcon->setPixmap(FileIcon::forMimeType(type.name()).pixmap(96, 96));
    m_otherName->setText(QFileInfo(path).fileName());
    m_kind = Kind::other;
    m_pages->setCurrentWidget(m_otherName->parentWidget());
}

QString QuickLookDialog::shownText() const
{
    return m_text->toPlainText();
}

QSize QuickLookDialog::shownImageSize() const
{
    return m_image->pixmap().size();
}

int QuickLookDialog::pdfPageCount() const
{
    return m_pdf->pageCount();
}

void QuickLookDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}
