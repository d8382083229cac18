#pragma once
// The copy of a field's bytes into a text that the pass keeps.
#include <string>
#include <string_view>

#include "platform/text/short_copy.h"

namespace zel {

// The text made the field's bytes. Each kept text takes the same field at every position, so
// after the first one its size already fits and the copy only moves the bytes, inline (the
// fields the pass copies are a few to 32 bytes wide); the size check stays out of the way.
[[gnu::always_inline]] inline void AssignField(std::string* to, std::string_view from) {
  if (to->size() != from.size()) [[unlikely]] to->resize(from.size());
  platform::CopyShort(to->data(), from.data(), from.size());
}

}  // namespace zel
