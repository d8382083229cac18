// The program's entry: the run of one export.
#include "export/zel.h"

int main() { return zel::RunProgram(); }
