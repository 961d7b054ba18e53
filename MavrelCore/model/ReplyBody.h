#pragma once

#include "model/MailDetails.h"
#include "model/QuoteDateStyle.h"

#include <QString>
#include <optional>

class Compose;

// The bodies that leave with a composed message: the user's text, then for a reply the quote
// header and the answered mail, for a forward the forward header and the forwarded mail.
namespace ReplyBody {

QString html(const Compose &compose, const std::optional<MailDetails> &originalDetails, const QuoteDateStyle &dateFormat);

// The answered mail's plain text is quoted line by line with "> ".
QString text(const Compose &compose, const std::optional<QString> &originalText, const QuoteDateStyle &dateFormat);

// "&", "<", ">" and the double quote as entities; single quotes stay.
QString escaped(const QString &text);

} // namespace ReplyBody
