// Messages that every chip model's transfers end with.
#pragma once

namespace icdchips {

inline constexpr const char* kCanceled = "Canceled by the user";
inline constexpr const char* kWrongAmount = "The ICD did not return the request amount of data";

}  // namespace icdchips
