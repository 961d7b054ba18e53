#include "ErrorText.h"

#include "support/DescribedError.h"

QString errorText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const DescribedError &described) {
        return described.description();
    } catch (const std::exception &other) {
        return QString::fromUtf8(other.what());
    } catch (...) {
        return QStringLiteral("onbekende fout");
    }
}
