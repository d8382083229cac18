#pragma once
// Mail dispatch: the export mailed to the market-research firm.
#include "platform/date.h"

namespace mail {

// Sends (or, for login type 4, prepares) the export mail for the period; true on success.
bool SENDMAIL(const platform::Date& from, const platform::Date& to);

}  // namespace mail
