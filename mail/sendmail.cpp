#include "mail/sendmail.h"

namespace mail {

bool SENDMAIL(const platform::Date&, const platform::Date&) { return false; }

}  // namespace mail
