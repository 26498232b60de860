#pragma once

// KELVARO_ADDRESS_SANITIZER is 1 in a build with AddressSanitizer (the asan preset, which adds
// UBSan), else 0. GCC says so with __SANITIZE_ADDRESS__, clang through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define KELVARO_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KELVARO_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef KELVARO_ADDRESS_SANITIZER
#define KELVARO_ADDRESS_SANITIZER 0
#endif
