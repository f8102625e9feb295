// Small text helpers that cannot throw: std::string_view::substr can, and calling it would
// make the program load the whole C++ runtime at start.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

constexpr bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::char_traits<char>::compare(text.data(), prefix.data(), prefix.size()) == 0;
}

constexpr bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         std::char_traits<char>::compare(text.data() + text.size() - suffix.size(), suffix.data(),
                                         suffix.size()) == 0;
}

// Eight bytes read as one number, the first the least significant: compilers make this one
// load on the machines the program runs on, with no bytes to swap.
constexpr std::uint64_t LittleEndianWord(const char *bytes) {
  const auto byte = [bytes](int i) {
    return std::uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
  };
  return byte(0) | byte(1) | byte(2) | byte(3) | byte(4) | byte(5) | byte(6) | byte(7);
}

// The digits of the longest decimal number of 32 bits.
constexpr std::size_t kLongestDecimal = 10;

// The decimal number of at most 32 bits that starts text, as the kernel writes its numbers: the
// count of its digits, with its value in *value, or 0 when text starts with no digit or with a
// number too large.
inline std::size_t DecimalPrefix(std::string_view text, unsigned *value) {
  unsigned long long number = 0;
  std::size_t count = 0;
  for (; count < text.size() && text[count] >= '0' && text[count] <= '9'; ++count) {
    if (count == kLongestDecimal) {
      return 0;
    }
    number = number * 10 + static_cast<unsigned>(text[count] - '0');
  }
  if (count == 0 || number > 0xFFFFFFFFu) {
    return 0;
  }
  *value = static_cast<unsigned>(number);
  return count;
}

// A decimal number of at most 32 bits, digits alone.
inline bool ParseDecimal(std::string_view text, unsigned *value) {
  unsigned number = 0;
  if (text.empty() || DecimalPrefix(text, &number) != text.size()) {
    return false;
  }
  *value = number;
  return true;
}

// A device number as the kernel writes it, "MAJOR:MINOR".
inline bool ParseDeviceNumber(std::string_view text, unsigned *major, unsigned *minor) {
  const void *colon = std::memchr(text.data(), ':', text.size());
  if (colon == nullptr) {
    return false;
  }
  const std::size_t at = static_cast<std::size_t>(static_cast<const char *>(colon) - text.data());
  return ParseDecimal(std::string_view(text.data(), at), major) &&
         ParseDecimal(std::string_view(text.data() + at + 1, text.size() - at - 1), minor);
}

// Takes the next item of a list whose items are separated by separator: the text up to the
// next separator, or to the end, and moves the list past it. False when the list is used up.
// The one way the layer splits a field into the items it holds.
inline bool NextItem(std::string_view *list, char separator, std::string_view *item) {
  if (list->empty()) {
    return false;
  }
  const void *found = std::memchr(list->data(), separator, list->size());
  const std::size_t length =
      found != nullptr ? static_cast<std::size_t>(static_cast<const char *>(found) - list->data())
                       : list->size();
  *item = std::string_view(list->data(), length);
  const std::size_t next = found != nullptr ? length + 1 : length;
  *list = std::string_view(list->data() + next, list->size() - next);
  return true;
}

// Whether text is one of the names.
template <std::size_t N>
constexpr bool IsOneOf(std::string_view text, const std::string_view (&names)[N]) {
  for (const std::string_view name : names) {
    if (text == name) {
      return true;
    }
  }
  return false;
}

// The first item of a list: "rpool" of "rpool/ROOT/ubuntu".
inline std::string_view FirstItem(std::string_view list, char separator) {
  std::string_view item;
  return NextItem(&list, separator, &item) ? item : std::string_view();
}

// Finds the first "key=value" item in a list whose items are separated by separator.
inline bool FindKeyValue(std::string_view list, char separator, std::string_view key,
                         std::string_view *value) {
  for (std::string_view item; NextItem(&list, separator, &item);) {
    if (item.size() > key.size() && StartsWith(item, key) && item[key.size()] == '=') {
      *value = std::string_view(item.data() + key.size() + 1, item.size() - key.size() - 1);
      return true;
    }
  }
  return false;
}

// The kernel's escapes of bytes in names: a backslash and three octal digits.
inline bool IsOctal(char c) {
  return c >= '0' && c <= '7';
}

// Whether text[at] starts a \ooo escape that lies wholly within length bytes.
inline bool EscapeAt(const char *text, std::size_t at, std::size_t length) {
  return text[at] == '\\' && length - at > 3 && IsOctal(text[at + 1]) && IsOctal(text[at + 2]) &&
         IsOctal(text[at + 3]);
}

inline char EscapedChar(const char *escape) {
  return static_cast<char>((escape[1] - '0') * 64 + (escape[2] - '0') * 8 + (escape[3] - '0'));
}

// The byte of text at *at, decoded from a \ooo escape when one starts there, and moves *at past
// it: the one decoder of the kernel's escapes.
inline char TakeDecoded(std::string_view text, std::size_t *at) {
  if (!EscapeAt(text.data(), *at, text.size())) {
    return text[(*at)++];
  }
  const char c = EscapedChar(text.data() + *at);
  *at += 4;
  return c;
}
