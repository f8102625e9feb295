// What a mount line says of where its files are, beyond its type's name, as rows: for a
// filesystem with no block device whose type no row of filesystem_kinds.h names, a line that
// names a host is a network filesystem's. A new rule is a row here and a line of the README's
// evidence table, which a test compares; a new source shape is also a case of the parser in
// line_evidence.cpp, which the compiler asks for.
#pragma once

#include <string_view>

// The filesystems a hypervisor gives its guests to see the host's folders: on a Windows guest
// they are mapped network drives. 9p and virtiofs are network rows of the kinds table.
inline constexpr std::string_view kHostShareTypes[] = {
    "fakeowner",         // Docker Desktop's view of the host's folders in its VM
    "fuse.prl_fsd",      // Parallels Tools on Apple silicon
    "fuse.vmhgfs-fuse",  // VMware's open-vm-tools
    "prl_fs",            // Parallels Tools' kernel module
    "vboxsf",            // VirtualBox's Guest Additions
    "vmhgfs",            // VMware Tools' old kernel module
};

// The shapes of a mount source that name the host its files come from. A host is a name of
// RFC 1123's labels (with the '_' that real networks' names hold), an IPv4 address, or an
// IPv6 address in brackets with its zone maybe ("[fe80::1%eth0]"), maybe with a port; a file
// name with a colon in it ("a:b.tar", "backup-12:30.tar") is none.
enum class SourceShape {
  kNone,           // names no host
  kDaemonSource,   // "daemon#source", FUSE's older form, whose source has one of the shapes below
  kSharePath,      // "//host/share", as cifs and smb3 write it
  kUrl,            // "scheme://host...", any scheme: a bucket's URL is on another machine too
  kBracketedHost,  // "[address]" or "[address]:path", an IPv6 server as NFS writes it
  kUserAtHost,     // "user@host:path", as sshfs writes it, the path maybe relative or empty
  kHostList,       // "host[:port][,host[:port]...]:path", or hosts whose last has a port and
                   // no path: NFS, GlusterFS, Ceph's monitors, MooseFS, VMware's ".host:/".
                   // A name's path starts with '/' or is empty; an address's may be any
};

struct SourceRule {
  SourceShape shape;
  std::string_view form;  // how the README writes it
};

// In the order they are tried: a source takes the first shape it has.
inline constexpr SourceRule kHostSourceRules[] = {
    {SourceShape::kDaemonSource, "daemon#source"},
    {SourceShape::kSharePath, "//host/share"},
    {SourceShape::kUrl, "scheme://host..."},
    {SourceShape::kBracketedHost, "[address]:path"},
    {SourceShape::kUserAtHost, "user@host:path"},
    {SourceShape::kHostList, "host[:port][,host[:port]...]:path"},
};

// Options whose value is the server's address, read for kernel filesystems only: a FUSE line
// shows the kernel's options, never its daemon's. Not "clientaddr" (NFS's address of this
// machine) nor Ceph's "ip" (the client's).
inline constexpr std::string_view kHostOptions[] = {
    "addr",      // nfs, nfs4, cifs: the server's address, IPv6 without brackets
    "mon_addr",  // ceph: its monitors, '/' between them
};
