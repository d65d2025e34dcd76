#pragma once
// TONVELL_ASAN is defined when the build runs under AddressSanitizer, whose
// allocator keeps freed memory aside and ends the process instead of failing
// an allocation: tests of memory use and of running out of it know then.
#if defined(__SANITIZE_ADDRESS__)
#define TONVELL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TONVELL_ASAN 1
#endif
#endif
