#include "tuta/TutaMail.h"

#include "async/Sleep.h"
#include "support/Json.h"
#include "tuta/TutaMailArguments.h"

#include <QPointer>

// Construction, the guarded bridge calls, and sign-in. The other operations live in the
// TutaMail*.cpp files beside this one, one file per area.

QJsonObject TutaMail::typeRef(int typeId)
{
    return QJsonObject{{QStringLiteral("app"), QStringLiteral("tutanota")}, {QStringLiteral("typeId"), typeId}};
}

const QJsonObject &TutaMail::groupRootTypeRef()
{
    static const QJsonObject ref = typeRef(693);
    return ref;
}

const QJsonObject &TutaMail::mailboxTypeRef()
{
    static const QJsonObject ref = typeRef(125);
    return ref;
}

const QJsonObject &TutaMail::mailSetTypeRef()
{
    static const QJsonObject ref = typeRef(429);
    return ref;
}

const QJsonObject &TutaMail::mailSetEntryTypeRef()
{
    static const QJsonObject ref = typeRef(1450);
    return ref;
}

const QJsonObject &TutaMail::mailTypeRef()
{
    static const QJsonObject ref = typeRef(97);
    return ref;
}

const QString &TutaMail::maxEntryId()
{
    static const QString id(340, QLatin1Char('_'));
    return id;
}

TutaMail::TutaMail(BridgeCalls &bridge, Clock &clock, Waits waits, QObject *parent)
    : QObject(parent), m_bridge(bridge), m_clock(clock), m_waits(waits)
{
}

TutaMail::~TutaMail()
{
    m_lifetime.cancel();
}

QCoro::Task<QJsonValue> TutaMail::callFacade(QString facade, QString method, QJsonArray args)
{
    const QPointer<TutaMail> self(this);
    const std::optional<QJsonValue> answer = co_await m_bridge.call(facade, method, args);
    if (!self)
        throw CancelledError();
    co_return answer.value_or(QJsonValue(QJsonValue::Undefined));
}

QCoro::Task<QJsonValue> TutaMail::callShim(QString function, QJsonArray args)
{
    const QPointer<TutaMail> self(this);
    const std::optional<QJsonValue> answer = co_await m_bridge.shim(function, args);
    if (!self)
        throw CancelledError();
    co_return answer.value_or(QJsonValue(QJsonValue::Undefined));
}

QCoro::Task<QJsonValue> TutaMail::load(QJsonObject typeRef, QJsonArray id)
{
    const QJsonArray arguments = TutaMailArguments::list(typeRef, id, QJsonObject());
    co_return co_await callFacade(QStringLiteral("restInterface"), QStringLiteral("load"), arguments);
}

QCoro::Task<> TutaMail::pause(Clock::Duration delay, CancelToken token)
{
    const QPointer<TutaMail> self(this);
    co_await Async::sleepFor(delay, token, m_clock);
    if (!self)
        throw CancelledError();
}

QCoro::Task<QJsonObject> TutaMail::login(QString address, QString password)
{
    const QJsonArray arguments = TutaMailArguments::list(address, password, QStringLiteral("Mavrel (Mac)"), 2, QJsonValue::Null);
    const QJsonObject answer = (co_await callFacade(QStringLiteral("loginFacade"), QStringLiteral("createSession"), arguments)).toObject();
    readMailGroup(answer.value(QStringLiteral("user")).toObject());
    readOwnAddress(answer.value(QStringLiteral("userGroupInfo")).toObject());
    const QJsonValue credentials = answer.value(QStringLiteral("credentials"));
    if (!credentials.isObject())
        throw LoginError(QStringLiteral("Geen sessie ontvangen"));
    co_return credentials.toObject();
}

QCoro::Task<> TutaMail::resume(QJsonObject credentials)
{
    const QJsonArray arguments = TutaMailArguments::list(credentials, QJsonValue::Null, QJsonValue::Null);
    const QJsonValue answer = co_await callFacade(QStringLiteral("loginFacade"), QStringLiteral("resumeSession"), arguments);
    if (Json::readInteger(answer.toObject().value(QStringLiteral("state"))) != 0)
        throw LoginError(QStringLiteral("Sessie kon niet hervat worden"));
    const QJsonObject data = answer.toObject().value(QStringLiteral("data")).toObject();
    readMailGroup(data.value(QStringLiteral("user")).toObject());
    readOwnAddress(data.value(QStringLiteral("userGroupInfo")).toObject());
}

QCoro::Task<> TutaMail::logout(std::optional<QJsonObject> credentials)
{
    const auto accessToken = credentials ? Json::readString(credentials->value(QStringLiteral("accessToken"))) : std::nullopt;
    // Signing out locally must work without a connection, so the web client's failures are
    // ignored.
    if (accessToken) {
        try {
            const QJsonArray arguments = TutaMailArguments::list(*accessToken);
            co_await callFacade(QStringLiteral("loginFacade"), QStringLiteral("deleteSession"), arguments);
        } catch (const TutaCallError &) {
        }
    }
    try {
        co_await callFacade(QStringLiteral("loginFacade"), QStringLiteral("resetSession"), QJsonArray());
    } catch (const TutaCallError &) {
    }
    m_mailGroupId.reset();
    m_mailSetsListId.reset();
    m_ownAddress.reset();
}

void TutaMail::readMailGroup(const QJsonObject &user)
{
    for (const QJsonValue &membership : user.value(QStringLiteral("memberships")).toArray()) {
        const QJsonObject fields = membership.toObject();
        if (fields.value(QStringLiteral("groupType")) != QJsonValue(QStringLiteral("5")))
            continue;
        const auto group = Json::readString(fields.value(QStringLiteral("group")));
        if (!group)
            break;
        m_mailGroupId = *group;
        return;
    }
    throw LoginError(QStringLiteral("Geen mailbox gevonden voor dit account"));
}

void TutaMail::readOwnAddress(const QJsonObject &groupInfo)
{
    m_ownAddress = Json::readString(groupInfo.value(QStringLiteral("mailAddress")));
    m_ownName = Json::readString(groupInfo.value(QStringLiteral("name"))).value_or(QString());
}
