#include "FetchFailure.h"

#include "protocols/IMAPClient.h"
#include "support/DescribedError.h"

FetchFailure FetchFailure::of(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const IMAPClient::Failure &failure) {
        return {failure.description(), failure.notFound};
    } catch (const DescribedError &described) {
        return {described.description(), false};
    } catch (const std::exception &other) {
        return {QString::fromUtf8(other.what()), false};
    } catch (...) {
        return {QStringLiteral("unknown error"), false};
    }
}
