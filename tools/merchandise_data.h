#pragma once
// A generated data root of the merchandise-management system, for the demo and for tests and
// benchmarks: DATEN\AS1000.DBF (document headers), AP1000.DBF (positions, in document order),
// LL1000.DBF (the supplier of most articles), LA1000.DBF (articles and stock), and the indexes
// INDEX\AP1001.NTX (document key text and position number), LL1001.NTX and LA1004.NTX (the
// numeric article identifier) and LA1001.NTX (the lower-cased article number). The same seed and
// sizes give the same files.
#include <cstdint>
#include <string>

#include "platform/dates/date.h"

namespace zeltools {

struct MerchandiseDataOptions {
  std::string root;            // the data root, a native folder; created when missing
  std::uint64_t seed = 1;
  long documents = 300;        // document headers
  long positions = 0;          // positions over all documents; 0: four per document
  platform::Date lastDay;      // documents fall into this day's month and the month before;
                               // the empty date means today
};

// Writes the data root; false with a reason in *error on failure.
bool WriteMerchandiseData(const MerchandiseDataOptions& options, std::string* error);

}  // namespace zeltools
