// Result codes of the library's media filters, as COM defines them.
#pragma once

#include <cstdint>

// Each failure code has its top bit set, so it is negative as a signed 32-bit value, while success
// is zero; callers can test a result against 0 or compare it with these constants.
constexpr std::int32_t kResultOk = 0;
constexpr std::int32_t kResultPointer = static_cast<std::int32_t>(0x80004003u);
constexpr std::int32_t kResultFail = static_cast<std::int32_t>(0x80004005u);
constexpr std::int32_t kResultInvalidArgument = static_cast<std::int32_t>(0x80070057u);
constexpr std::int32_t kResultOutOfMemory = static_cast<std::int32_t>(0x8007000Eu);
constexpr std::int32_t kResultNotConnected = static_cast<std::int32_t>(0x80040209u);
constexpr std::int32_t kResultTypeNotAccepted = static_cast<std::int32_t>(0x80040248u);
