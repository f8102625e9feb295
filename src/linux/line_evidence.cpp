#include "line_evidence.h"

#include <cstring>

#include "text.h"

namespace {

bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool IsHexDigit(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A byte of a host's name, or of an IPv4 address: RFC 1123's letters, digits and hyphens, the
// '_' real networks' names hold (Samba's and Windows' hosts, DNS service names), and the dots
// between labels.
bool IsHostNameChar(char c) {
  return IsLetter(c) || IsDigit(c) || c == '-' || c == '_' || c == '.';
}

// How many bytes from at satisfy is_part.
template <typename IsPart>
std::size_t SpanFrom(std::string_view text, std::size_t at, IsPart is_part) {
  std::size_t end = at;
  while (end < text.size() && is_part(text[end])) {
    ++end;
  }
  return end - at;
}

std::string_view Tail(std::string_view text, std::size_t at) {
  return std::string_view(text.data() + at, text.size() - at);
}

std::string_view Part(std::string_view text, std::size_t at, std::size_t length) {
  return std::string_view(text.data() + at, length);
}

// A decimal number of at most max_digits digits, no larger than max_value.
bool IsNumberUpTo(std::string_view text, std::size_t max_digits, unsigned max_value) {
  unsigned value = 0;
  return !text.empty() && text.size() <= max_digits && ParseDecimal(text, &value) &&
         value <= max_value;
}

// Four decimal parts of 0 to 255, as IPv4 addresses are written.
bool IsIpv4(std::string_view text) {
  if (EndsWith(text, ".")) {
    return false;  // an empty fifth part
  }
  std::size_t parts = 0;
  for (std::string_view rest = text, part; NextItem(&rest, '.', &part);) {
    if (++parts > 4 || !IsNumberUpTo(part, 3, 255)) {
      return false;
    }
  }
  return parts == 4;
}

// Up to eight groups of one to four hex digits, one "::" standing for the missing ones, and
// the last two maybe an IPv4 address: an IPv6 address as RFC 4291 writes it.
bool IsIpv6(std::string_view text) {
  std::size_t groups = 0;
  bool elided = false;
  std::size_t at = 0;
  if (StartsWith(text, "::")) {
    elided = true;
    at = 2;
  }
  while (at < text.size()) {
    const std::size_t hex = SpanFrom(text, at, IsHexDigit);
    if (at + hex < text.size() && text[at + hex] == '.') {
      if (!IsIpv4(Tail(text, at))) {
        return false;
      }
      groups += 2;
      break;
    }
    if (hex == 0 || hex > 4) {
      return false;
    }
    ++groups;
    at += hex;
    if (at == text.size()) {
      break;
    }
    if (text[at] != ':' || at + 1 == text.size()) {
      return false;  // another byte, or a colon that ends the address
    }
    ++at;
    if (text[at] == ':') {
      if (elided) {
        return false;
      }
      elided = true;
      ++at;
    }
  }
  return elided ? groups <= 7 : groups == 8;
}

// A byte of an IPv6 address's zone, the interface it is reached through: RFC 3986's unreserved
// bytes, as RFC 6874 writes zones.
bool IsZoneChar(char c) {
  return IsLetter(c) || IsDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

// "[address]" or "[address%zone]".
bool IsBracketedAddress(std::string_view text) {
  if (text.size() < 2 || text.front() != '[' || text.back() != ']') {
    return false;
  }
  const std::string_view inside = Part(text, 1, text.size() - 2);
  const void *percent = std::memchr(inside.data(), '%', inside.size());
  if (percent == nullptr) {
    return IsIpv6(inside);
  }
  const std::size_t at =
      static_cast<std::size_t>(static_cast<const char *>(percent) - inside.data());
  const std::string_view zone = Tail(inside, at + 1);
  return IsIpv6(Part(inside, 0, at)) && !zone.empty() &&
         SpanFrom(zone, 0, IsZoneChar) == zone.size();
}

// VMware's name for the machine its guest runs on, as its shared folders' sources give it.
constexpr std::string_view kHypervisorHostName = ".host";

constexpr std::size_t kLongestLabel = 63;
constexpr std::size_t kLongestHostName = 253;

// What the host-name bytes that start a text are, told in one pass over them, since each shape
// of source that is tried reads its host again.
struct NameSpan {
  std::size_t length;  // how many bytes of a host's name or IPv4 address start the text
  bool name;           // labels of RFC 1123's bytes and '_', 1 to 63 bytes each, no hyphen at
                       // either end, 253 bytes in all, maybe with the root's dot after them
  bool numeric;        // its last label is digits alone, a number rather than a name
  bool ipv4;           // four decimal parts of 0 to 255
};

NameSpan ReadNameSpan(std::string_view text) {
  NameSpan span{0, true, false, false};
  std::size_t label = 0;
  std::size_t labels = 0;
  bool digits = true;  // the label so far is digits alone
  unsigned value = 0;  // the label's value while it is three digits at most
  bool octets = true;  // each label so far is an IPv4 address's part
  char last = '\0';
  std::size_t at = 0;
  for (; at < text.size() && IsHostNameChar(text[at]); ++at) {
    const char c = text[at];
    if (c == '.') {
      span.name = span.name && label > 0 && last != '-';
      octets = octets && digits && label > 0 && label <= 3 && value <= 255;
      span.numeric = digits && label > 0;
      ++labels;
      label = 0;
      digits = true;
      value = 0;
    } else {
      span.name = span.name && !(label == 0 && c == '-') && label < kLongestLabel;
      if (IsDigit(c)) {
        value = label < 3 ? value * 10 + static_cast<unsigned>(c - '0') : value;
      } else {
        digits = false;
      }
      ++label;
    }
    last = c;
  }
  span.length = at;
  if (Part(text, 0, at) == kHypervisorHostName) {
    span.name = true;
    span.numeric = false;
    return span;
  }
  if (last == '.') {
    // The root's dot after the last label, which its own pass above has judged: a name's
    // ending, never an address's.
    span.name = span.name && at > 1 && at - 1 <= kLongestHostName;
    return span;
  }
  span.name = span.name && label > 0 && last != '-' && at <= kLongestHostName;
  span.numeric = digits && label > 0;
  span.ipv4 = octets && digits && label > 0 && label <= 3 && value <= 255 && labels == 3;
  return span;
}

// What a host at the start of a text is, if it is one.
struct HostAt {
  std::size_t length;  // 0 when the text starts with no host
  bool address;        // an IPv4 or IPv6 address, not a name
};

// The host that starts text: a bracketed IPv6 address, an IPv4 address or a host's name. A
// name whose last label is digits alone is a number ("12:30" is a time), unless a URL's
// slashes have said a host follows (numeric_name).
HostAt HostAtStart(std::string_view text, bool numeric_name) {
  if (StartsWith(text, "[")) {
    const void *close = std::memchr(text.data(), ']', text.size());
    const std::size_t length =
        close == nullptr
            ? 0
            : static_cast<std::size_t>(static_cast<const char *>(close) - text.data()) + 1;
    return length > 0 && IsBracketedAddress(Part(text, 0, length)) ? HostAt{length, true}
                                                                   : HostAt{0, false};
  }
  const NameSpan span = ReadNameSpan(text);
  if (span.ipv4) {
    return {span.length, true};
  }
  return span.name && (numeric_name || !span.numeric) ? HostAt{span.length, false}
                                                      : HostAt{0, false};
}

// The length of a port at the start of text, 1 to 65535 in at most five digits, or 0.
std::size_t PortLength(std::string_view text) {
  unsigned port = 0;
  std::size_t digits = 0;
  for (; digits < text.size() && IsDigit(text[digits]); ++digits) {
    if (digits == 5) {
      return 0;
    }
    port = port * 10 + static_cast<unsigned>(text[digits] - '0');
  }
  return port >= 1 && port <= 65535 ? digits : 0;
}

// "//host/share": two slashes, then a host, then its share or nothing.
bool IsSharePath(std::string_view source) {
  if (!StartsWith(source, "//")) {
    return false;
  }
  const std::string_view rest = Tail(source, 2);
  const HostAt host = HostAtStart(rest, false);
  return host.length > 0 && (host.length == rest.size() || rest[host.length] == '/');
}

// "scheme://authority...": a scheme as URLs write it, then an authority with a host: maybe a
// user before it, maybe a port after it, then the path, a query or nothing. "file:///x" has
// an empty host, a local file.
bool IsUrl(std::string_view source) {
  if (source.empty() || !IsLetter(source[0])) {
    return false;
  }
  const std::size_t scheme = SpanFrom(source, 0, [](char c) {
    return IsLetter(c) || IsDigit(c) || c == '+' || c == '-' || c == '.';
  });
  if (!StartsWith(Tail(source, scheme), "://")) {
    return false;
  }
  const std::string_view after = Tail(source, scheme + 3);
  std::string_view authority =
      Part(after, 0, SpanFrom(after, 0, [](char c) { return c != '/' && c != '?' && c != '#'; }));
  for (std::size_t end = authority.size(); end > 0; --end) {
    if (authority[end - 1] == '@') {
      authority = Tail(authority, end);  // the user and password before the host
      break;
    }
  }
  const HostAt host = HostAtStart(authority, true);
  if (host.length == 0) {
    return false;
  }
  const std::string_view port = Tail(authority, host.length);
  return port.empty() ||
         (port[0] == ':' && (port.size() == 1 || PortLength(Tail(port, 1)) == port.size() - 1));
}

// "[address]" or "[address]:path", an IPv6 address with its zone maybe.
bool IsBracketedHost(std::string_view source) {
  const HostAt host = StartsWith(source, "[") ? HostAtStart(source, false) : HostAt{0, false};
  return host.length > 0 && (host.length == source.size() || source[host.length] == ':');
}

// "user@host:path": a user with no '/' or ':', then a host, then the path's colon; the path
// may be relative to the user's home, or empty. Ceph's "name@fsid.fs=/" and Quobyte's
// "name@service/" have no colon after the host.
bool IsUserAtHost(std::string_view source) {
  const std::size_t user =
      SpanFrom(source, 0, [](char c) { return c != '@' && c != '/' && c != ':'; });
  if (user == 0 || user == source.size() || source[user] != '@') {
    return false;
  }
  const std::string_view rest = Tail(source, user + 1);
  const HostAt host = HostAtStart(rest, false);
  return host.length > 0 && host.length < rest.size() && rest[host.length] == ':';
}

// "host[:port][,host[:port]...]:path", or hosts whose last has a port and nothing after it
// ("nas.local:8080"). A name's path starts with '/' or is empty, since a file's name may hold
// a colon ("a:b.tar", "hdd1:hdd2", "backup-12:30.tar") and folders joined by colons
// ("/mnt/a:/mnt/b", "data/a:media/b", as mergerfs names its branches) have a '/' before it;
// hosts that are all addresses may have any path ("10.20.0.140:models"). A Windows drive
// ("C:", "C:/Users", "C:\"), one letter and a colon, is none, and so is a colon and two
// slashes: a URL that IsUrl found none.
bool IsHostList(std::string_view source) {
  bool addresses = true;
  for (std::size_t at = 0;;) {
    const std::string_view rest = Tail(source, at);
    const HostAt host = HostAtStart(rest, false);
    if (host.length == 0 || host.length == rest.size()) {
      return false;  // no host, or a name alone
    }
    addresses = addresses && host.address;
    std::size_t colon = at + host.length;
    if (source[colon] == ',') {
      at = colon + 1;
      continue;
    }
    if (source[colon] != ':' || (at == 0 && host.length == 1 && IsLetter(source[0])) ||
        StartsWith(Tail(source, colon), "://")) {
      return false;
    }
    const std::size_t port = PortLength(Tail(source, colon + 1));
    const std::size_t after = colon + 1 + port;
    if (port > 0 && after == source.size()) {
      return true;
    }
    if (port > 0 && source[after] == ',') {
      at = after + 1;
      continue;
    }
    if (port > 0 && source[after] == ':') {
      colon = after;
    }
    const std::string_view path = Tail(source, colon + 1);
    return addresses || path.empty() || path[0] == '/';
  }
}

// "daemon#source": FUSE's older form, which names its host when its source does.
bool IsDaemonSource(std::string_view source);

bool HasShape(SourceShape shape, std::string_view source) {
  switch (shape) {
    case SourceShape::kNone:
      return false;
    case SourceShape::kDaemonSource:
      return IsDaemonSource(source);
    case SourceShape::kSharePath:
      return IsSharePath(source);
    case SourceShape::kUrl:
      return IsUrl(source);
    case SourceShape::kBracketedHost:
      return IsBracketedHost(source);
    case SourceShape::kUserAtHost:
      return IsUserAtHost(source);
    case SourceShape::kHostList:
      return IsHostList(source);
  }
  return false;
}

bool IsDaemonSource(std::string_view source) {
  const std::size_t prefix = DaemonPrefixLength(source);
  if (prefix == 0) {
    return false;
  }
  const std::string_view served = Tail(source, prefix);
  for (const SourceRule &rule : kHostSourceRules) {
    if (rule.shape != SourceShape::kDaemonSource && HasShape(rule.shape, served)) {
      return true;
    }
  }
  return false;
}

// FUSE's lines show the kernel's options, never those of the daemon that serves them.
bool IsFuseType(std::string_view fs_type) {
  return fs_type == "fuse" || fs_type == "fuseblk" || StartsWith(fs_type, "fuse.");
}

bool OptionsNameHost(std::string_view fs_type, std::string_view super_options) {
  if (IsFuseType(fs_type)) {
    return false;
  }
  for (const std::string_view key : kHostOptions) {
    std::string_view value;
    if (FindKeyValue(super_options, ',', key, &value) && !value.empty()) {
      return true;
    }
  }
  return false;
}

}  // namespace

SourceShape HostShapeOf(std::string_view source) {
  if (SpanFrom(source, 0, IsHostNameChar) == source.size()) {
    return SourceShape::kNone;  // a name alone, as most sources are: no shape has one
  }
  for (const SourceRule &rule : kHostSourceRules) {
    if (HasShape(rule.shape, source)) {
      return rule.shape;
    }
  }
  return SourceShape::kNone;
}

bool LineNamesHost(std::string_view fs_type, std::string_view source,
                   std::string_view super_options) {
  return IsOneOf(fs_type, kHostShareTypes) || HostShapeOf(source) != SourceShape::kNone ||
         OptionsNameHost(fs_type, super_options);
}

FsKind FsKindOfLine(const MountEntry &mount) {
  const FsKind named = FsKindOfMount(mount.fs_type, mount.source);
  if (named != FsKind::kUnknown || mount.major != 0) {
    return named;
  }
  if (LineNamesHost(mount.fs_type, mount.source, mount.super_options)) {
    return FsKind::kNetwork;
  }
  // A user-space filesystem declares itself one by its type, and one that names no host is
  // this machine's storage, as Windows' user-mode filesystem hosts (Dokan, WinFsp) answer for a
  // volume that declares no network share. A kernel filesystem that nothing explains stays
  // unknown: a type is never guessed.
  return IsFuseType(mount.fs_type) ? FsKind::kLocal : FsKind::kUnknown;
}
