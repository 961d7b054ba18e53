#include "ui/LoginView.h"

#include "async/Spawn.h"
#include "session/Session.h"
#include "ui/Icons.h"
#include "ui/Spinner.h"
#include "ui/TextStyles.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int formWidth = 300;
constexpr int symbolSize = 48;

// The symbol drawn in one colour, as a tinted template.
QPixmap tinted(const QString &symbol, int size, const QColor &color, qreal ratio)
{
    QPixmap pixmap = Icons::symbol(symbol).pixmap(QSize(size, size), ratio);
    QPainter painter(&pixmap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), color);
    return pixmap;
}

QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

LoginView::LoginView(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_form(new QWidget(this)), m_address(new QLineEdit(m_form)),
      m_password(new QLineEdit(m_form)), m_hint(plainLabel({}, this)), m_secondFactor(new QWidget(this)),
      m_error(plainLabel({}, this)), m_button(new QPushButton(this)), m_spinner(new Spinner(14, m_button))
{
    setObjectName(QStringLiteral("login"));

    auto *symbol = new QLabel(this);
    symbol->setPixmap(tinted(QStringLiteral("envelope.badge.shield.half.filled"), symbolSize,
                             palette().color(QPalette::Highlight), devicePixelRatioF()));
    auto *title = plainLabel(QStringLiteral("Inloggen bij Tuta"), this);
    title->setFont(TextStyles::title2());

    m_address->setAccessibleName(QStringLiteral("E-mailadres"));
    m_address->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    m_password->setAccessibleName(QStringLiteral("Wachtwoord"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhHiddenText);
    auto *form = new QFormLayout(m_form);
    form->setContentsMargins(0, 0, 0, 0);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->addRow(plainLabel(QStringLiteral("E-mailadres"), m_form), m_address);
    form->addRow(plainLabel(QStringLiteral("Wachtwoord"), m_form), m_password);
    m_form->setFixedWidth(formWidth);

    m_hint->setText(QStringLiteral("Vul je volledige adres in, bijvoorbeeld ") + exampleAddress() + QLatin1Char('.'));
    m_hint->setFont(TextStyles::callout());
    m_hint->setWordWrap(true);
    m_hint->setAlignment(Qt::AlignHCenter);
    TextStyles::makeSecondary(m_hint);

    auto *phone = new QLabel(m_secondFactor);
    phone->setPixmap(tinted(QStringLiteral("iphone.badge.checkmark"), 18, palette().color(QPalette::WindowText), devicePixelRatioF()));
    auto *confirm = plainLabel(QStringLiteral("Bevestig deze login in een andere Tuta-app."), m_secondFactor);
    TextStyles::makeSecondary(confirm);
    auto *confirmRow = new QHBoxLayout(m_secondFactor);
    confirmRow->setContentsMargins(0, 0, 0, 0);
    confirmRow->setSpacing(6);
    confirmRow->addWidget(phone);
    confirmRow->addWidget(confirm);

    m_error->setObjectName(QStringLiteral("loginError"));
    m_error->setWordWrap(true);
    m_error->setAlignment(Qt::AlignHCenter);
    m_error->setFixedWidth(formWidth);
    QPalette red = m_error->palette();
    red.setColor(QPalette::WindowText, QColor(0xd7, 0x26, 0x1e));
    m_error->setPalette(red);

    m_button->setText(QStringLiteral("Inloggen"));
    m_button->setAccessibleName(QStringLiteral("Inloggen"));
    m_button->setDefault(true);
    m_button->setMinimumWidth(m_button->sizeHint().width() + 16);
    auto *inside = new QHBoxLayout(m_button);
    inside->setContentsMargins(0, 0, 0, 0);
    inside->addWidget(m_spinner, 0, Qt::AlignCenter);

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(40, 40, 40, 40);
    stack->setSpacing(16);
    stack->addStretch(1);
    stack->addWidget(symbol, 0, Qt::AlignHCenter);
    stack->addWidget(title, 0, Qt::AlignHCenter);
    stack->addWidget(m_form, 0, Qt::AlignHCenter);
    stack->addWidget(m_hint, 0, Qt::AlignHCenter);
    stack->addWidget(m_secondFactor, 0, Qt::AlignHCenter);
    stack->addWidget(m_error, 0, Qt::AlignHCenter);
    stack->addWidget(m_button, 0, Qt::AlignHCenter);
    stack->addStretch(1);

    connect(m_address, &QLineEdit::textChanged, this, &LoginView::refresh);
    connect(m_password, &QLineEdit::textChanged, this, &LoginView::refresh);
    connect(m_address, &QLineEdit::returnPressed, this, &LoginView::logIn);
    connect(m_password, &QLineEdit::returnPressed, this, &LoginView::logIn);
    connect(m_button, &QPushButton::clicked, this, &LoginView::logIn);
    connect(&m_session, &Session::stateChanged, this, &LoginView::refresh);
    connect(&m_session, &Session::errorChanged, this, &LoginView::refresh);
    refresh();
    m_address->setFocus();
}

QString LoginView::exampleAddress()
{
    return QStringLiteral("naam@tuta.com");
}

bool LoginView::isBusy() const
{
    const auto kind = m_session.state().kind;
    return kind == Session::State::Kind::loggingIn || kind == Session::State::Kind::waitingForSecondFactor;
}

bool LoginView::canLogIn() const
{
    return m_address->text().contains(QLatin1Char('@')) && !m_password->text().isEmpty();
}

void LoginView::logIn()
{
    if (!canLogIn() || isBusy())
        return;
    QPointer<Session> session(&m_session);
    const QString address = m_address->text();
    const QString password = m_password->text();
    Async::spawn([session, address, password]() -> QCoro::Task<> {
        if (session)
            co_await session->login(address, password);
    });
}

void LoginView::refresh()
{
    const bool busy = isBusy();
    const QString address = m_address->text();
    m_form->setEnabled(!busy);
    m_hint->setVisible(!address.isEmpty() && !address.contains(QLatin1Char('@')));
    m_secondFactor->setVisible(m_session.state().kind == Session::State::Kind::waitingForSecondFactor);
    const auto &error = m_session.error();
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
    m_button->setEnabled(!busy && canLogIn());
    m_button->setText(busy ? QString() : QStringLiteral("Inloggen"));
    m_spinner->setVisible(busy);
}
