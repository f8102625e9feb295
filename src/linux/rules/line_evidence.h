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

// The shapes of a mount source that name the host its files come from.
enum class SourceShape {
  kNone,           // names no host
  kSharePath,      // "//host/share", as cifs and smb3 write it
  kUrl,            // "scheme://...", any scheme: a bucket's URL is on another machine too
  kBracketedHost,  // "[address]" or "[address]:path", an IPv6 server as NFS writes it
  kUserAtHost,     // "user@host:path", as sshfs writes it
  kHostList,       // "host[:port][,host[:port]...]:path", no '/' before the colon, the path
                   // maybe empty: NFS, GlusterFS, Ceph's monitors, MooseFS, VMware's ".host:/"
};

struct SourceRule {
  SourceShape shape;
  std::string_view form;  // how the README writes it
};

// In the order they are tried: a source takes the first shape it has.
inline constexpr SourceRule kHostSourceRules[] = {
    {SourceShape::kSharePath, "//host/share"},
    {SourceShape::kUrl, "scheme://..."},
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
