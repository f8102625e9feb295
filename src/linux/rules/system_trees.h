// The folders of the operating system's own tree, as rows: an overlay mounted at one of them, or
// below it, is a part of C: (a modules image under /lib/modules, an image-based /usr), and the
// filesystems that hold its layers are C:'s too. An overlay at any other of the system's
// locations (its runtime state in /run, its state in /var, its scratch space in /tmp, a container
// runtime's rootfs) is a program's, made of layers on whatever disk that program keeps them.
#pragma once

#include <string_view>

inline constexpr std::string_view kSystemTreeFolders[] = {
    "/bin",
    "/etc",
    "/gnu/store",
    "/lib",
    "/lib32",
    "/lib64",
    "/libx32",
    "/nix",
    "/opt",
    "/sbin",
    "/usr",
    "/aarch64-bottlerocket-linux-gnu",
    "/x86_64-bottlerocket-linux-gnu",
};
