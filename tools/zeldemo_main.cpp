// zeldemo: writes a demo or test data root of the merchandise-management system.
//   zeldemo --root <native folder> [--seed N] [--documents N] [--positions N]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/merchandise_data.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: zeldemo --root <folder> [--seed N] [--documents N] [--positions N]\n");
  return 2;
}

// Accepts only text that strtoll consumes completely; "12x", an empty text and negative values
// such as "-3" are refused.
bool Number(const char* text, long long* out) {
  char* end = nullptr;
  const long long v = std::strtoll(text, &end, 10);
  if (end == text || *end != '\0' || v < 0) return false;
  *out = v;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  zeltools::MerchandiseDataOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Every option takes a value, so an option in the last place is a usage error.
    if (i + 1 >= argc) return Usage();
    long long v = 0;
    if (arg == "--root") {
      options.root = argv[++i];
    } else if (arg == "--seed" && Number(argv[i + 1], &v)) {
      options.seed = static_cast<unsigned long long>(v);
      ++i;
    } else if (arg == "--documents" && Number(argv[i + 1], &v) && v > 0) {
      options.documents = static_cast<long>(v);
      ++i;
    } else if (arg == "--positions" && Number(argv[i + 1], &v)) {
      options.positions = static_cast<long>(v);
      ++i;
    } else {
      return Usage();
    }
  }
  // There is no default root; without --root the program writes nothing and prints the usage.
  if (options.root.empty()) return Usage();
  std::string error;
  if (!zeltools::WriteMerchandiseData(options, &error)) {
    std::fprintf(stderr, "zeldemo: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
