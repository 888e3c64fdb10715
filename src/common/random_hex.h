#pragma once
// Random lower-case hexadecimal digits, for names of temporary files and folders that
// must not collide with another process's.

#include <cstddef>
#include <random>
#include <string>

namespace quorvel {

inline std::string random_hex(std::size_t digits) {
  std::random_device random;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < digits; ++i) text += kHex[random() & 0xF];
  return text;
}

}  // namespace quorvel
