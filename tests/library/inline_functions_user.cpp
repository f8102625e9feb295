// Linked beside the C example into a C++ program: its own out-of-line copies of the
// std::string_view functions the drive layer uses. Built without optimization, each is a COMDAT
// group of the same name as the layer's copy would be; the program must link with the archive
// and list what the example lists, whichever copy of each function the linker keeps.
#include <cstdlib>
#include <string_view>

namespace {

// Calls each function out of line.
std::size_t UseStringViews(std::string_view text) {
  std::string_view rest = text;
  rest.remove_prefix(rest.empty() ? 0 : 1);
  rest.remove_suffix(rest.empty() ? 0 : 1);
  return static_cast<std::size_t>(text.compare(rest)) + text.compare(0, 1, rest) + text.find('/') +
         text.find("/x") + text.find(rest, 1) + text.rfind('/') + text.rfind("/x") +
         text.find_first_of("/.") + text.find_first_not_of('/') + text.find_last_of('/') +
         text.find_last_not_of("/") + text.substr(text.size() / 2).size() + (text == rest) +
         (text < rest) + (text != rest) + text.length() + text.max_size() +
         std::char_traits<char>::length(text.data()) +
         std::char_traits<char>::compare(text.data(), rest.data(), 0);
}

// Before main, on a text the compiler cannot see.
__attribute__((constructor)) void UseThem() {
  const char *path = std::getenv("PATH");
  volatile std::size_t used = UseStringViews(path != nullptr ? path : "/");
  (void)used;
}

}  // namespace
