#pragma once

#include <QString>
#include <exception>

// The description of a caught error, for log lines: a DescribedError's own text, else what().
QString errorText(const std::exception_ptr &error);
