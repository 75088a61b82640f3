#pragma once

#if defined(SONVIA_BUILDING_LIBRARY)
#define SONVIA_EXPORT __attribute__((visibility("default")))
#else
#define SONVIA_EXPORT
#endif

// Internal classes that the engine's own tests reach into.
#if defined(VOCAMIX_AUTOTEST_EXPORTS)
#define SONVIA_AUTOTEST_EXPORT SONVIA_EXPORT
#else
#define SONVIA_AUTOTEST_EXPORT
#endif
