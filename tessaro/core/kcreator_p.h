#pragma once

#include "kcreator.h"

// Registry lookups used by the window loader and the skins. Null when the name is not
// registered in the registry the lookup names; names compare case-sensitively.
TESSARO_AUTOTEST_EXPORT KWidget *createWidgetByName(const char *className, KWidget *parent);
TESSARO_AUTOTEST_EXPORT KWindow *createWindowByName(const char *className, QWidget *parent);
TESSARO_AUTOTEST_EXPORT KHelper *createHelperByName(const char *className, QObject *parent);
// Widget classes first, then window classes; helper classes are not searched.
TESSARO_AUTOTEST_EXPORT const QMetaObject *metaObjectByName(const char *className);
