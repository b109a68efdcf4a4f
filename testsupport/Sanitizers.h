// Whether this build runs under a sanitizer (VIVLET_UNDER_SANITIZER: address or thread) or under
// the thread sanitizer (VIVLET_UNDER_THREAD_SANITIZER), for tests that do less or other work there.
#pragma once

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VIVLET_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VIVLET_UNDER_SANITIZER 1
#endif
#endif
#ifndef VIVLET_UNDER_SANITIZER
#define VIVLET_UNDER_SANITIZER 0
#endif
#if defined(__SANITIZE_THREAD__)
#define VIVLET_UNDER_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VIVLET_UNDER_THREAD_SANITIZER 1
#endif
#endif
#ifndef VIVLET_UNDER_THREAD_SANITIZER
#define VIVLET_UNDER_THREAD_SANITIZER 0
#endif
