"""Fills a root folder with what the compared libraries read of a machine: its table as
proc/self/mountinfo, the same mounts in the older format as proc/self/mounts and proc/mounts
(etc/mtab links to the latter), the filesystems its kernel knows as proc/filesystems, this
machine's proc/stat (psutil reads it when imported), an empty
folder at every mount point, and a block device node in dev/ for each of its sysfs devices.

Usage: fill_root.py MACHINE-FILE MOUNTINFO ROOT"""
import os
import stat
import sys

# Filesystems the kernel registers as needing a block device: /proc/filesystems lists them
# without "nodev". A type the machine mounts that is neither here nor in this kernel's own list
# is taken as one without a device (NFS, 9p, FUSE, ...), as the kernel has it.
BLOCK_FILESYSTEMS = {
    "bcachefs", "btrfs", "cramfs", "erofs", "exfat", "ext2", "ext3", "ext4", "f2fs", "fuseblk",
    "gfs2", "hfs", "hfsplus", "iso9660", "jfs", "minix", "msdos", "nilfs2", "ntfs", "ntfs3",
    "ocfs2", "reiserfs", "romfs", "squashfs", "udf", "ufs", "vfat", "xfs",
}


def unescape(field):
    """A mountinfo field with the kernel's octal escapes (\\040 for a space) undone."""
    out, i = [], 0
    while i < len(field):
        if field[i] == "\\" and field[i + 1 : i + 4].isdigit() and len(field) >= i + 4:
            out.append(chr(int(field[i + 1 : i + 4], 8)))
            i += 4
        else:
            out.append(field[i])
            i += 1
    return "".join(out)


def mounts_line(line):
    """The /proc/mounts line of a mountinfo line: source, mount point, type, the mount's
    options then the filesystem's own (less its rw/ro), and two zeros."""
    left, _, right = line.partition(" - ")
    fields = left.split()
    fs_type, source, super_options = (right.split() + ["", "", ""])[:3]
    options = fields[5].split(",") + [o for o in super_options.split(",") if o not in ("rw", "ro", "")]
    return f"{source} {fields[4]} {fs_type} {','.join(options)} 0 0\n", unescape(fields[4]), fs_type


def sysfs_devices(machine_file):
    """The machine file's block devices, as (name, major, minor)."""
    devices, section = [], None
    with open(machine_file, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.endswith(":") and " " not in line:
                section = line[:-1]
            elif section == "sysfs" and line and not line.startswith("#"):
                name, numbers = line.split()[:2]
                major, minor = numbers.split(":")
                devices.append((name, int(major), int(minor)))
    return devices


def inside(root, path, depth=0):
    """path as the root's own programs see it, as a path on this machine: a symbolic link
    on the way (the root's /bin, an absolute link in its /etc) is followed within the root,
    never out of it."""
    here = root
    parts = [p for p in path.split("/") if p not in ("", ".")]
    while parts:
        part = parts.pop(0)
        if part == "..":
            here = os.path.dirname(here) if here != root else root
            continue
        candidate = os.path.join(here, part)
        if os.path.islink(candidate) and depth < 40:
            target = os.readlink(candidate)
            base = root if target.startswith("/") else here
            here = inside(root, os.path.relpath(os.path.join(base, target), root)
                          if not target.startswith("/") else target, depth + 1)
        else:
            here = candidate
    return here


def main():
    machine_file, mountinfo, root = sys.argv[1:4]
    with open(mountinfo, encoding="utf-8") as f:
        table = [line.rstrip("\n") for line in f if line.strip()]
    os.makedirs(f"{root}/proc/self", exist_ok=True)
    with open(f"{root}/proc/self/mountinfo", "w", encoding="utf-8") as f:
        f.write("".join(line + "\n" for line in table))
    converted = [mounts_line(line) for line in table]
    for name in ("proc/self/mounts", "proc/mounts"):
        with open(f"{root}/{name}", "w", encoding="utf-8") as f:
            f.write("".join(text for text, _, _ in converted))

    # psutil reads the processor times when it is imported; this machine's serve.
    with open("/proc/stat", encoding="utf-8") as source, open(f"{root}/proc/stat", "w", encoding="utf-8") as f:
        f.write(source.read())

    known = {}
    with open("/proc/filesystems", encoding="utf-8") as f:
        for line in f:
            flag, _, name = line.rstrip("\n").rpartition("\t")
            known[name] = flag
    for _, _, fs_type in converted:
        base = fs_type.split(".")[0]
        if base not in known:
            known[base] = "" if base in BLOCK_FILESYSTEMS else "nodev"
    with open(f"{root}/proc/filesystems", "w", encoding="utf-8") as f:
        f.write("".join(f"{flag}\t{name}\n" for name, flag in known.items()))

    made = 0
    for _, mount_point, _ in converted:
        path = inside(root, mount_point)
        if not os.path.lexists(path):
            os.makedirs(path, exist_ok=True)
            made += 1
    os.makedirs(f"{root}/dev", exist_ok=True)
    for name, major, minor in sysfs_devices(machine_file):
        node = f"{root}/dev/{name}"
        if not os.path.lexists(node):
            os.mknod(node, stat.S_IFBLK | 0o600, os.makedev(major, minor))
    print(f"{len(table)} mounts, {made} mount points made", file=sys.stderr)


main()
