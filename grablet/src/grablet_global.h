#pragma once

// Internal classes that the library's own tests reach into; exported in test builds only.
#if defined(VOCAMIX_AUTOTEST_EXPORTS)
#define GRABLET_AUTOTEST_EXPORT __attribute__((visibility("default")))
#else
#define GRABLET_AUTOTEST_EXPORT
#endif
