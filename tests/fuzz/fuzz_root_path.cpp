// Fuzzes the root-string parser with any bytes as a NUL-terminated string.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "root_path.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string root(reinterpret_cast<const char *>(data), size);
  const int index = DriveLetterIndex(root.c_str());
  if (index < -1 || index > 25) {
    std::abort();
  }
  if (index >= 0 && std::toupper(static_cast<unsigned char>(root[0])) != 'A' + index) {
    std::abort();
  }
  return 0;
}
