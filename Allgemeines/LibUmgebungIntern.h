// Constants shared by the parts of the environment helpers of Lib.h.
#pragma once

#include <QString>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

} // namespace
