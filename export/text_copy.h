#pragma once
// The copy of a field's bytes into a text that the pass keeps.
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace zel {

// n bytes from `from` to `to` (the two apart). The fields the pass copies are a few to 32 bytes
// wide: those go in two moves of a fixed size, the second ending where the bytes end, so that
// together they cover every byte (the bytes in the middle twice, with the same values); the
// compiler lays such moves out inline instead of calling memcpy. Wider texts go to memcpy.
[[gnu::always_inline]] inline void CopyFieldBytes(char* to, const char* from, std::size_t n) {
  if (n >= 16) {
    if (n > 32) {
      std::memcpy(to, from, n);
      return;
    }
    std::memcpy(to, from, 16);
    std::memcpy(to + n - 16, from + n - 16, 16);
  } else if (n >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else {
    for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
  }
}

// The text made the field's bytes. Each kept text takes the same field at every position, so
// after the first one its size already fits and the copy only moves the bytes; the size check
// stays out of the way.
[[gnu::always_inline]] inline void AssignField(std::string* to, std::string_view from) {
  if (to->size() != from.size()) [[unlikely]] to->resize(from.size());
  CopyFieldBytes(to->data(), from.data(), from.size());
}

}  // namespace zel
