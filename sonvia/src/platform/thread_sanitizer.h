#pragma once
// SONVIA_THREAD_SANITIZER is defined in a build with ThreadSanitizer (gcc's or clang's), which
// makes some things behave unlike a real build: allocations cost many times more, and a
// signal is handled only at the sanitizer's next safe point.
#if defined(__SANITIZE_THREAD__)
#define SONVIA_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define SONVIA_THREAD_SANITIZER 1
#endif
#endif
