// Constants and variant type tests shared by the number parsing and
// formatting parts of Lib.h.
#pragma once

#include "platform/GermanFormat.h"

#include <QChar>
#include <QVariant>

namespace {

constexpr QChar kDecimal = QChar(platform::DecimalSeparator);
constexpr QChar kThousand = QChar(platform::ThousandSeparator);

inline bool isIntegerType(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
    case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

inline bool isFloatType(const QVariant& v)
{
    const int id = v.metaType().id();
    return id == QMetaType::Double || id == QMetaType::Float;
}

} // namespace
