#include "export/run_context.h"

namespace zel {

void ZELLOG() {}

}  // namespace zel
