#include "export/zel.h"

namespace zel {

void MAIN() {}

int RunProgram() {
  MAIN();
  return 0;
}

}  // namespace zel
