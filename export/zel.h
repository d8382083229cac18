#pragma once
// The statistics export: MAIN and the export files.
namespace zel {

// The whole program: the platform's start-up around MAIN, then its release. Returns the exit code.
int RunProgram();

// One export run from start-up to the end of run.
void MAIN();

}  // namespace zel
