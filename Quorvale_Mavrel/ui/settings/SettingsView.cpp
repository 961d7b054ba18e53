#include "ui/settings/SettingsView.h"

#include "async/Spawn.h"
#include "platform/Settings.h"
#include "session/Session.h"
#include "ui/TextStyles.h"
#include "ui/platform/DefaultMailApp.h"
#include "ui/settings/ElidedLabel.h"
#include "ui/settings/ICloudSettings.h"
#include "ui/settings/SenderList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString nextcloudKey = QStringLiteral("nextcloudFolder");
const QString productPage = QStringLiteral(MAVREL_MAKER_URL) + QStringLiteral("/mavrel");

QFormLayout *formOf(QGroupBox *group)
{
    auto *form = new QFormLayout(group);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    form->setRowWrapPolicy(QFormLayout::DontWrapRows);
    return form;
}

// A row's content: its widgets side by side, centred vertically, pushed to the trailing edge.
QWidget *trailingRow(QWidget *parent, std::initializer_list<QWidget *> widgets)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    for (QWidget *widget : widgets)
        layout->addWidget(widget, 0, Qt::AlignVCenter);
    return row;
}

} // namespace

SettingsView::SettingsView(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_icloud(new ICloudSettings(session, this))
{
    setObjectName(QStringLiteral("settingsView"));
    setFixedWidth(520);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(14);
    layout->addWidget(m_icloud);
    layout->addWidget(makeGeneral());
    layout->addWidget(makeNewsletters());
    layout->addWidget(makeAbout());
    layout->addStretch(1);

    connect(&m_session.settings(), &Settings::changed, this, [this](const QString &key) {
        if (key == Settings::previewLinesKey)
            showPreviewLines();
        else if (key == nextcloudKey)
            showNextcloudFolder();
    });
    connect(&m_session, &Session::feedChanged, this, &SettingsView::showFeed);
    showPreviewLines();
    showNextcloudFolder();
    showFeed();
    showDefaultMailApp();
}

QWidget *SettingsView::makeGeneral()
{
    auto *group = new QGroupBox(this);
    QFormLayout *form = formOf(group);

    m_preview = new QComboBox(group);
    m_preview->addItem(QStringLiteral("Geen"), 0);
    m_preview->addItem(QStringLiteral("1 regel"), 1);
    m_preview->addItem(QStringLiteral("2 regels"), 2);
    m_preview->setAccessibleName(QStringLiteral("Voorbeeld onder het onderwerp"));
    connect(m_preview, &QComboBox::activated, this, [this](int index) {
        m_session.settings().setPreviewLines(m_preview->itemData(index).toInt());
    });
    form->addRow(QStringLiteral("Voorbeeld onder het onderwerp"), trailingRow(group, {m_preview}));

    m_nextcloud = new ElidedLabel(group);
    TextStyles::makeSecondary(m_nextcloud);
    m_nextcloud->setAccessibleName(QStringLiteral("Bijlagen naar Nextcloud"));
    auto *choose = new QPushButton(QStringLiteral("Kies…"), group);
    choose->setAccessibleName(QStringLiteral("Kies…"));
    choose->setAutoDefault(false);
    connect(choose, &QPushButton::clicked, this, [this] {
        const QPointer<Session> session(&m_session);
        Async::spawn([session]() -> QCoro::Task<> {
            if (session)
                co_await session->nextcloudFolder(true);
        });
    });
    auto *folderRow = new QWidget(group);
    auto *folderLayout = new QHBoxLayout(folderRow);
    folderLayout->setContentsMargins(0, 0, 0, 0);
    folderLayout->addWidget(m_nextcloud, 1, Qt::AlignVCenter);
    folderLayout->addWidget(choose, 0, Qt::AlignVCenter);
    m_nextcloud->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->addRow(QStringLiteral("Bijlagen naar Nextcloud"), folderRow);
    return group;
}

QWidget *SettingsView::makeNewsletters()
{
    auto *group = new QGroupBox(QStringLiteral("Nieuwsbrieven"), this);
    QFormLayout *form = formOf(group);
    m_autoFile = new QCheckBox(QStringLiteral("Nieuwsbrieven automatisch uit de inbox naar Nieuwsbrieven"), group);
    m_autoFile->setAccessibleName(m_autoFile->text());
    connect(m_autoFile, &QCheckBox::toggled, this, [this](bool on) {
        Feed feed = m_session.feed();
        if (feed.autoFile == on)
            return;
        feed.autoFile = on;
        m_session.setFeed(std::move(feed)); // stores the rules too
    });
    form->addRow(m_autoFile);

    m_always = new SenderList(group);
    m_keep = new SenderList(group);
    const auto remover = [this](QSet<QString> Feed::*rule) {
        return [this, rule](const QString &address) {
            Feed feed = m_session.feed();
            (feed.*rule).remove(address);
            m_session.setFeed(std::move(feed));
        };
    };
    connect(m_always, &SenderList::removeRequested, this, remover(&Feed::alwaysFeed));
    connect(m_keep, &SenderList::removeRequested, this, remover(&Feed::keepInInbox));
    form->addRow(QStringLiteral("Altijd naar Nieuwsbrieven"), m_always);
    form->addRow(QStringLiteral("Blijven in de inbox"), m_keep);
    m_newsletterForm = form;
    return group;
}

QWidget *SettingsView::makeAbout()
{
    auto *group = new QGroupBox(this);
    QFormLayout *form = formOf(group);

    m_mailApp = new QLabel(group);
    TextStyles::makeSecondary(m_mailApp);
    m_mailApp->setAccessibleName(QStringLiteral("Standaard-mailapp"));
    m_makeDefault = new QPushButton(QStringLiteral("Maak Mavrel standaard"), group);
    m_makeDefault->setAccessibleName(m_makeDefault->text());
    m_makeDefault->setAutoDefault(false);
    connect(m_makeDefault, &QPushButton::clicked, this, &SettingsView::makeDefaultMailApp);
    form->addRow(QStringLiteral("Standaard-mailapp"), trailingRow(group, {m_mailApp, m_makeDefault}));

    auto *name = new QLabel(QStringLiteral("Quorvale Mavrel"), group);
    auto *link = new QLabel(QStringLiteral("<a href=\"") + productPage + QStringLiteral("\">Mavrel op het web</a>"), group);
    link->setTextFormat(Qt::RichText);
    link->setOpenExternalLinks(true);
    link->setAccessibleName(QStringLiteral("Mavrel op het web"));
    auto *about = new QWidget(group);
    auto *aboutLayout = new QVBoxLayout(about);
    aboutLayout->setContentsMargins(0, 0, 0, 0);
    aboutLayout->setSpacing(2);
    aboutLayout->addWidget(name, 0, Qt::AlignRight);
    aboutLayout->addWidget(link, 0, Qt::AlignRight);
    form->addRow(QStringLiteral("Over"), about);
    return group;
}

QString SettingsView::folderText(const QString &stored)
{
    if (stored.isEmpty())
        return QStringLiteral("Nog niet gekozen");
    const QString home = QDir::homePath();
    if (stored == home)
        return QStringLiteral("~");
    if (home != QStringLiteral("/") && stored.startsWith(home + u'/'))
        return u'~' + stored.mid(home.size());
    return stored;
}

void SettingsView::showPreviewLines()
{
    m_preview->setCurrentIndex(m_preview->findData(m_session.settings().previewLines()));
}

void SettingsView::showNextcloudFolder()
{
    m_nextcloud->setFullText(folderText(m_session.settings().text(nextcloudKey).value_or(QString())));
}

void SettingsView::showFeed()
{
    const Feed &feed = m_session.feed();
    m_autoFile->setChecked(feed.autoFile);
    m_always->display(feed.alwaysFeed);
    m_keep->display(feed.keepInInbox);
    // A rule's row goes with its last sender.
    m_newsletterForm->setRowVisible(m_always, !feed.alwaysFeed.isEmpty());
    m_newsletterForm->setRowVisible(m_keep, !feed.keepInInbox.isEmpty());
}

void SettingsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    checkDefaultMailApp();
}

void SettingsView::checkDefaultMailApp()
{
    m_isDefaultMailApp = DefaultMailApp::isDefault();
    showDefaultMailApp();
}

void SettingsView::makeDefaultMailApp()
{
    DefaultMailApp::makeDefault();
    // Checked again once the request is done, whatever its answer; its error is not shown.
    QMetaObject::invokeMethod(this, &SettingsView::checkDefaultMailApp, Qt::QueuedConnection);
}

void SettingsView::showDefaultMailApp()
{
    m_mailApp->setText(m_isDefaultMailApp ? QStringLiteral("Mavrel") : QStringLiteral("Een andere app"));
    m_makeDefault->setVisible(!m_isDefaultMailApp);
}
