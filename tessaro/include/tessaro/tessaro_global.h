#pragma once

#include <QtCore/qglobal.h>

#if defined(TESSARO_BUILDING_LIBRARY)
#define TESSARO_EXPORT Q_DECL_EXPORT
#else
#define TESSARO_EXPORT Q_DECL_IMPORT
#endif

// Internal classes that the framework's own tests reach into.
#if defined(VOCAMIX_AUTOTEST_EXPORTS)
#define TESSARO_AUTOTEST_EXPORT TESSARO_EXPORT
#else
#define TESSARO_AUTOTEST_EXPORT
#endif
