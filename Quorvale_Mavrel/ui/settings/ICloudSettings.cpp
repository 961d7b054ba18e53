#include "ui/settings/ICloudSettings.h"

#include "async/Spawn.h"
#include "session/Session.h"
#include "ui/Spinner.h"
#include "ui/TextStyles.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString appPasswordsPage = QStringLiteral("https://account.apple.com/account/manage");

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

} // namespace

ICloudSettings::ICloudSettings(Session &session, QWidget *parent)
    : QGroupBox(QStringLiteral("iCloud Mail"), parent), m_session(session), m_accounts(new QWidget(this)),
      m_accountRows(new QVBoxLayout(m_accounts)), m_addMore(new QPushButton(QStringLiteral("Voeg nog een iCloud-account toe…"), this))
{
    setObjectName(QStringLiteral("icloudSettings"));
    m_accountRows->setContentsMargins(0, 0, 0, 0);
    m_addMore->setAccessibleName(m_addMore->text());
    m_addMore->setAutoDefault(false);
    m_form = makeForm();

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(8);
    layout->addWidget(m_accounts);
    layout->addWidget(m_addMore, 0, Qt::AlignLeft);
    layout->addWidget(m_form);

    connect(m_addMore, &QPushButton::clicked, this, [this] {
        m_adding = true;
        update();
    });
    connect(m_add, &QPushButton::clicked, this, &ICloudSettings::startAdd);
    connect(m_address, &QLineEdit::textChanged, this, &ICloudSettings::update);
    connect(m_password, &QLineEdit::textChanged, this, &ICloudSettings::update);
    connect(&m_session, &Session::icloudAccountsChanged, this, &ICloudSettings::showAccounts);
    showAccounts();
}

QWidget *ICloudSettings::makeForm()
{
    auto *form = new QWidget(this);
    m_address = new QLineEdit(form);
    m_address->setPlaceholderText(QStringLiteral("naam@icloud.com"));
    m_address->setAccessibleName(QStringLiteral("iCloud-adres"));
    m_address->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    m_password = new QLineEdit(form);
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setPlaceholderText(QStringLiteral("xxxx-xxxx-xxxx-xxxx"));
    m_password->setAccessibleName(QStringLiteral("App-specifiek wachtwoord"));

    auto *link = new QLabel(QStringLiteral("<a href=\"") + appPasswordsPage + QStringLiteral("\">Maak een app-specifiek wachtwoord</a>"), form);
    link->setTextFormat(Qt::RichText);
    link->setOpenExternalLinks(true);
    link->setFont(TextStyles::callout());
    link->setAccessibleName(QStringLiteral("Maak een app-specifiek wachtwoord"));
    m_spinner = new Spinner(16, form);
    m_add = new QPushButton(QStringLiteral("Voeg toe"), form);
    m_add->setAccessibleName(m_add->text());
    m_add->setAutoDefault(false);
    m_errorLabel = new QLabel(form);
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setFont(TextStyles::callout());
    m_errorLabel->setAccessibleName(QStringLiteral("Fout"));
    QPalette red = m_errorLabel->palette();
    red.setColor(QPalette::WindowText, QColor(0xff, 0x3b, 0x30));
    m_errorLabel->setPalette(red);

    auto *actions = new QHBoxLayout;
    actions->addWidget(link, 0, Qt::AlignVCenter);
    actions->addStretch(1);
    actions->addWidget(m_spinner, 0, Qt::AlignVCenter);
    actions->addWidget(m_add, 0, Qt::AlignVCenter);

    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("iCloud-adres"), m_address);
    fields->addRow(QStringLiteral("App-specifiek wachtwoord"), m_password);
    auto *layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(fields);
    layout->addLayout(actions);
    layout->addWidget(m_errorLabel);
    return form;
}

QString ICloudSettings::trimmedAddress(const QString &typed)
{
    qsizetype start = 0;
    qsizetype end = typed.size();
    while (start < end && isBlank(typed.at(start)))
        ++start;
    while (end > start && isBlank(typed.at(end - 1)))
        --end;
    return typed.mid(start, end - start);
}

void ICloudSettings::startAdd()
{
    if (!m_add->isEnabled())
        return;
    m_busy = true;
    m_error.reset();
    update();
    // The request goes on when the window closes before or while it runs.
    Async::spawn([self = QPointer<ICloudSettings>(this), session = QPointer<Session>(&m_session), address = m_address->text(),
                     password = m_password->text()]() -> QCoro::Task<> { co_await add(self, session, address, password); });
}

QCoro::Task<> ICloudSettings::add(QPointer<ICloudSettings> self, QPointer<Session> session, QString address, QString password)
{
    if (!session)
        co_return;
    const std::optional<QString> answer = co_await session->addICloudAccount(trimmedAddress(address), password);
    // The settings window may have closed meanwhile: then nothing is left to show the answer.
    if (!self)
        co_return;
    self->m_error = answer;
    self->m_busy = false;
    if (!answer) {
        self->m_password->clear();
        self->m_address->clear();
        self->m_adding = false;
    }
    self->update();
}

void ICloudSettings::remove(const QString &user)
{
    const QPointer<Session> session(&m_session);
    Async::spawn([session, user]() -> QCoro::Task<> {
        if (session)
            co_await session->removeICloudAccount(user);
    });
}

void ICloudSettings::showAccounts()
{
    // Later: the button that asked for the removal may still be in its click.
    while (QLayoutItem *item = m_accountRows->takeAt(0)) {
        item->widget()->hide();
        item->widget()->deleteLater();
        delete item;
    }
    m_shownAccounts.clear();
    for (const std::shared_ptr<ICloudMail> &account : m_session.icloudAccounts()) {
        const QString user = account->user();
        auto *row = new QWidget(m_accounts);
        auto *title = new QLabel(user, row);
        title->setTextFormat(Qt::PlainText);
        auto *remove = new QPushButton(QStringLiteral("Verwijder"), row);
        remove->setAccessibleName(QStringLiteral("Verwijder ") + user);
        remove->setAutoDefault(false);
        connect(remove, &QPushButton::clicked, this, [this, user] { this->remove(user); });
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(title, 0, Qt::AlignVCenter);
        layout->addStretch(1);
        layout->addWidget(remove, 0, Qt::AlignVCenter);
        m_accountRows->addWidget(row);
        m_shownAccounts.append(user);
    }
    update();
}

QPushButton *ICloudSettings::removeButton(const QString &user) const
{
    for (QPushButton *button : m_accounts->findChildren<QPushButton *>())
        if (!button->parentWidget()->isHidden() && button->accessibleName() == QStringLiteral("Verwijder ") + user)
            return button;
    return nullptr;
}

void ICloudSettings::update()
{
    const bool hasAccounts = !m_session.icloudAccounts().isEmpty();
    m_accounts->setVisible(hasAccounts);
    m_addMore->setVisible(hasAccounts && !m_adding);
    m_form->setVisible(!hasAccounts || m_adding);
    m_spinner->setVisible(m_busy);
    m_add->setEnabled(!m_busy && m_address->text().contains(u'@') && !m_password->text().isEmpty());
    m_errorLabel->setText(m_error.value_or(QString()));
    m_errorLabel->setVisible(m_error.has_value());
}
