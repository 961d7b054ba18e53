#include "platform/ContactPhotos.h"

#include "async/Spawn.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QImageReader>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// A thumbnail larger than this is not a thumbnail: it is refused before it is decoded.
constexpr QSize largestSource{4096, 4096};

} // namespace

ContactPhotos::ContactPhotos(std::shared_ptr<ContactStore> store, QObject *parent)
    : QObject(parent), m_store(std::move(store)), m_worker(std::make_unique<SerialExecutor>())
{
}

ContactPhotos::~ContactPhotos() = default;

ContactPhotos &ContactPhotos::shared()
{
    static ContactPhotos *instance = new ContactPhotos(ContactStore::system());
    return *instance;
}

QCoro::Task<std::optional<QImage>> ContactPhotos::photo(QString address)
{
    const QString key = address.toLower();
    if (key.isEmpty())
        co_return std::nullopt;
    if (const auto found = m_cache.constFind(key); found != m_cache.cend())
        co_return *found;
    const QPointer<ContactPhotos> self(this);
    const std::shared_ptr<ContactStore> store = m_store;
    if (!m_access) {
        auto ask = [store] { return store->requestAccess(); };
        const bool granted = co_await m_worker->run(std::move(ask));
        if (!self)
            co_return std::nullopt;
        m_access = granted;
    }
    if (!*m_access)
        co_return std::nullopt;
    auto fetch = [store, key] { return store->thumbnail(key); };
    const std::optional<QByteArray> data = co_await m_worker->run(std::move(fetch));
    if (!self)
        co_return std::nullopt;
    std::optional<QImage> image = data ? decode(*data) : std::nullopt;
    m_cache.insert(key, image);
    co_return image;
}

std::optional<QImage> ContactPhotos::cachedPhoto(const QString &address)
{
    const QString key = address.toLower();
    if (const auto found = m_cache.constFind(key); found != m_cache.cend())
        return *found;
    if (!key.isEmpty() && m_access != false && !m_asking.contains(key)) {
        m_asking.insert(key);
        const QPointer<ContactPhotos> self(this);
        Async::spawn([self, key]() -> QCoro::Task<> {
            if (self)
                co_await self->fill(key);
        }, this);
    }
    return std::nullopt;
}

QCoro::Task<> ContactPhotos::fill(QString key)
{
    const QPointer<ContactPhotos> self(this);
    const std::optional<QImage> image = co_await photo(key);
    if (!self)
        co_return;
    m_asking.remove(key);
    if (image)
        emit photoFound(key);
}

QCoro::Task<QList<Address>> ContactPhotos::allAddresses(std::shared_ptr<ContactStore> store)
{
    QFuture<QList<Address>> future = QtConcurrent::run([store] {
        if (!store->requestAccess())
            return QList<Address>();
        return store->allAddresses();
    });
    co_return co_await future;
}

std::optional<QImage> ContactPhotos::decode(const QByteArray &data)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > largestSource.width() || size.height() > largestSource.height())
        return std::nullopt;
    if (size.width() > photoSide || size.height() > photoSide)
        reader.setScaledSize(size.scaled(photoSide, photoSide, Qt::KeepAspectRatioByExpanding));
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}
