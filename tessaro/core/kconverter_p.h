#pragma once

#include "tessaro_global.h"

#include <QtCore/QString>
#include <QtCore/QVariant>

// Attribute value converters: attribute text to a value of a property's type, for the types
// whose text form the framework defines (sizes, points, rectangles, margins, colours, fonts and
// gradients). Every other type receives the text and Qt's property system converts it.
using KValueConverter = QVariant (*)(const QString &text);

// The converter registered for a meta-type id, or null.
TESSARO_AUTOTEST_EXPORT KValueConverter valueConverter(int metaTypeId);
// The registered converter's result, or the text itself for a type without one.
TESSARO_AUTOTEST_EXPORT QVariant convertAttributeValue(int metaTypeId, const QString &text);
