#pragma once
// What the mail trace shows in place of a password or of encoded credentials: one fixed text,
// so the trace reveals neither the secret nor its length.
#include <string_view>

namespace mail {

inline constexpr std::string_view kCredentialMask = "********";

}  // namespace mail
