#!/usr/bin/env bash
# Builds whole machines' mount tables from real mounts, each in a root of its own inside a
# private mount namespace, and runs the native program chrooted there: a desktop full of snap
# images, a Fedora-style laptop, a container host, a cluster node, disks served through FUSE,
# a machine without sysfs and a chroot whose root is no mount. In each, only the drives a
# user sees get letters, in order, with the right types. Needs root.
# Usage: machines_test.sh DRIVE-REPORT
set -u
report=$1

# shellcheck source=../script_helpers.sh
source "$(dirname "$0")/../script_helpers.sh"

if [ "${INSIDE_TEST_NAMESPACE:-}" != 1 ]; then
  [ "$(id -u)" -eq 0 ] || skip "needs root to make mounts in a private mount namespace"
  for tool in unshare chroot losetup mkfs.ext4 mkfs.vfat mkfs.ntfs mkfs.exfat mkfs.btrfs btrfs \
    mksquashfs genisoimage fuse2fs fusefat ntfs-3g mount.exfat-fuse fuseiso sshfs \
    /usr/lib/openssh/sftp-server; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/install-deps installs it)"
  done
  [ -e /dev/fuse ] || skip "the kernel offers no /dev/fuse"
fi
in_mount_namespace INSIDE_TEST_NAMESPACE "$0" "$@"

work=$(mktemp -d)
daemons=()
# Loop devices outlive the namespace, so each one made is listed here and detached at the end.
# (A list in a file: most are made inside command substitutions, in subshells.)
cleanup() {
  cd /
  for pid in "${daemons[@]}"; do kill "$pid" 2>/dev/null; done
  [ -f "$work/loops" ] && cp "$work/loops" "$work.loops"
  umount -R -l "$work" 2>/dev/null
  if [ -f "$work.loops" ]; then
    while read -r device; do losetup -d "$device" 2>/dev/null; done <"$work.loops"
    rm -f "$work.loops"
  fi
  rm -rf "$work"
}
trap cleanup EXIT
mount -t tmpfs -o size=1g machines "$work" || { echo "FAIL: no tmpfs for the test" >&2; exit 1; }

# image NAME MKFS...: an empty image file (IMAGE_SIZE, 32 MiB unless set) formatted by MKFS;
# prints its path.
image() {
  local file=$work/images/$1
  shift
  mkdir -p "$work/images"
  truncate -s "${IMAGE_SIZE:-32M}" "$file"
  "$@" "$file" >/dev/null 2>&1 || { echo "FAIL: $* $file" >&2; exit 1; }
  printf '%s\n' "$file"
}

# loop FILE: a loop device for FILE, detached at the end; prints its path.
loop() {
  local device
  device=$(losetup -f --show "$1") || { echo "FAIL: losetup $1" >&2; exit 1; }
  printf '%s\n' "$device" >>"$work/loops"
  printf '%s\n' "$device"
}

# removable ROOT DEVICE: the machine at ROOT sees DEVICE's removable flag set, as a USB
# stick's is: a file holding 1 bound over the flag in that machine's sysfs.
removable() {
  printf '1\n' >"$work/one"
  must mount --bind "$work/one" "$1/sys/block/${2#/dev/}/removable"
}

# machine NAME [sys|nosys]: a root on an ext4 disk of its own, with the program and the
# libraries it loads, proc and (unless nosys) sysfs; prints the root.
machine() {
  local root=$work/$1
  mkdir -p "$root"
  must mount "$(loop "$(image "$1-root.img" mkfs.ext4 -q -F)")" "$root"
  install_program "$root"
  must mount -t proc proc "$root/proc"
  [ "${2:-sys}" = nosys ] || must mount -t sysfs sysfs "$root/sys"
  printf '%s\n' "$root"
}

install_program() {
  mkdir -p "$1/proc" "$1/sys"
  cp "$report" "$1/drive-report"
  ldd "$report" | grep -o '/[^ ]*' | while read -r library; do cp -L --parents "$library" "$1"; done
}

# at ROOT PATH: makes the folder PATH in the machine and prints its full path.
at() {
  mkdir -p "$1$2"
  printf '%s\n' "$1$2"
}

# share ROOT PATH: an sshfs network share of a folder, over a local sftp-server.
share() {
  local pipes=$work/pipes.$RANDOM
  mkdir -p "$pipes" "$work/shared"
  mkfifo "$pipes/in" "$pipes/out"
  /usr/lib/openssh/sftp-server <>"$pipes/in" >"$pipes/out" 2>/dev/null &
  daemons+=($!)
  sshfs -f -o passive "localhost:$work/shared" "$(at "$1" "$2")" <"$pipes/out" >"$pipes/in" 2>/dev/null &
  daemons+=($!)
  for _ in $(seq 50); do
    grep -q " ${1#/}$2 \| $1$2 " /proc/self/mountinfo && return
    sleep 0.1
  done
  echo "FAIL: sshfs did not mount" >&2
  exit 1
}

# desktop_system ROOT: what every desktop mounts for the system alone: boot partitions
# (/boot/efi would be vfat; this kernel may lack it, and the location is what counts) and the
# runtime folders.
desktop_system() {
  must mount "$(loop "$(image "${1##*/}-boot.img" mkfs.ext4 -q -F)")" "$(at "$1" /boot)"
  must mount "$(loop "$(image "${1##*/}-efi.img" mkfs.ext4 -q -F)")" "$(at "$1" /boot/efi)"
  must mount -t tmpfs tmpfs "$(at "$1" /run)"
  must mount -t tmpfs tmpfs "$(at "$1" /run/user/1000)"
}

# expect NAME ROOT LINES...: the report chrooted at ROOT is exactly LINES, each "X: TYPE".
expect() {
  local name=$1 root=$2 expected="" actual
  shift 2
  for line in "$@"; do
    expected+="GetDriveType('${line%% *}'): DRIVE_${line#* }"$'\n'
  done
  actual=$(chroot "$root" /drive-report 2>"$work/stderr")
  check "$name: exit status" 0 "$?"
  check "$name: the drives a user sees" "${expected%$'\n'}" "$actual"
  check "$name: nothing on standard error" "" "$(grep -v '^==' "$work/stderr")"
}

# A desktop: boot partitions, two dozen snaps, an AppImage running, runtime folders, then a
# USB stick plugged in.
desktop=$(machine desktop)
desktop_system "$desktop"
must mount "$(loop "$(image home.img mkfs.ext4 -q -F)")" "$(at "$desktop" /home)"
mkdir -p "$work/snap-files" && echo snap >"$work/snap-files/meta"
must mksquashfs "$work/snap-files" "$work/base.snap" -quiet -noappend
for name in bare core20 core22 core24 firefox gnome-42-2204 gtk-common-themes snapd-desktop \
  snap-store thunderbird vlc code slack spotify zoom-client chromium discord telegram \
  postman obsidian lxd multipass kubectl helm; do
  snap=$(at "$desktop" /var/lib/snapd/snaps)/${name}_123.snap
  cp "$work/base.snap" "$snap"
  must mount -t squashfs -o loop,ro "$snap" "$(at "$desktop" "/snap/$name/123")"
done
must mount -t tmpfs tmpfs "$(at "$desktop" /tmp)"
mkdir -p "$work/app" && echo app >"$work/app/AppRun"
must genisoimage -quiet -o "$work/app.img" "$work/app"
must fuseiso "$work/app.img" "$(at "$desktop" /tmp/.mount_Obsidi1a2b3c)"
stick=$(loop "$(image stick.img mkfs.ext4 -q -F)")
removable "$desktop" "$stick"
must mount "$stick" "$(at "$desktop" /media/user/STICK)"
expect "desktop" "$desktop" "C: FIXED" "D: FIXED" "E: REMOVABLE"

# Fedora's layout: btrfs subvolumes, one named with a space, and media under /run/media/USER.
laptop=$(machine laptop)
desktop_system "$laptop"
btrfs_disk=$(loop "$(IMAGE_SIZE=128M image btrfs.img mkfs.btrfs -q -f)")
must mount "$btrfs_disk" "$(at "$laptop" /mnt)"
must btrfs subvolume create "$laptop/mnt/home"
must btrfs subvolume create "$laptop/mnt/my vol"
must umount "$laptop/mnt"
must mount -o subvol=home "$btrfs_disk" "$(at "$laptop" /home)"
must mount -o "subvol=my vol" "$btrfs_disk" "$(at "$laptop" "/srv/my vol")"
laptop_stick=$(loop "$(image laptop-stick.img mkfs.ext4 -q -F)")
removable "$laptop" "$laptop_stick"
must mount "$laptop_stick" "$(at "$laptop" /run/media/user/STICK)"
expect "Fedora-style laptop" "$laptop" "C: FIXED" "D: FIXED" "E: REMOVABLE"

# A container host: Docker on a disk of its own, containers' overlay roots and shm, Podman,
# containerd under /run, an LXC container, a running nspawn machine, and a data disk.
host=$(machine containers)
must mount "$(loop "$(image docker.img mkfs.ext4 -q -F)")" "$(at "$host" /var/lib/docker)"
layers=$(at "$host" /srv/layers)
for id in 3f2a 9b1c e07d; do
  mkdir -p "$layers/$id/lower" "$layers/$id/upper" "$layers/$id/work"
  must mount -t overlay overlay \
    -o "lowerdir=$layers/$id/lower,upperdir=$layers/$id/upper,workdir=$layers/$id/work" \
    "$(at "$host" "/var/lib/docker/overlay2/$id/merged")"
  must mount -t tmpfs shm "$(at "$host" "/var/lib/docker/containers/$id/mounts/shm")"
done
must mount --bind "$layers/3f2a/lower" "$(at "$host" /var/lib/containers/storage/overlay/77aa/merged)"
must mount -t tmpfs tmpfs "$(at "$host" /run)"
must mount -t tmpfs tmpfs "$(at "$host" /run/containerd/io.containerd.runtime.v2.task/moby/3f2a/rootfs)"
must mount -t tmpfs tmpfs "$(at "$host" /var/lib/lxc/web/rootfs)"
must mount -t tmpfs tmpfs "$(at "$host" /var/lib/lxcfs)"
must mount "$(loop "$(image machines.img mkfs.ext4 -q -F)")" "$(at "$host" /var/lib/machines)"
must mount "$(loop "$(image data.img mkfs.ext4 -q -F)")" "$(at "$host" /srv/data)"
expect "container host" "$host" "C: FIXED" "D: FIXED"

# A cluster node: every pod's secrets and tokens, a RAM disk made by hand and a network share.
node=$(machine node)
for pod in $(seq 40); do
  uid=0a1b2c3d-0000-4000-8000-$(printf '%012d' "$pod")
  must mount -t tmpfs tmpfs "$(at "$node" "/var/lib/kubelet/pods/$uid/volumes/kubernetes.io~secret/cert")"
  must mount -t tmpfs tmpfs \
    "$(at "$node" "/var/lib/kubelet/pods/$uid/volumes/kubernetes.io~projected/kube-api-access")"
done
must mount -t tmpfs scratch "$(at "$node" /mnt/scratch)"
share "$node" /mnt/share
expect "cluster node" "$node" "C: FIXED" "D: RAMDISK" "E: REMOTE"

# Disk formats through FUSE, btrfs and a disc image: the device decides, where there is one.
fuse=$(machine fuse)
ext_stick=$(loop "$(image fuse-ext.img mkfs.ext4 -q -F)")
removable "$fuse" "$ext_stick"
must fuse2fs "$ext_stick" "$(at "$fuse" /media/user/EXT)" -o fakeroot
must fuse2fs "$(image fuse-file.img mkfs.ext4 -q -F)" "$(at "$fuse" /media/user/IMAGE)" -o fakeroot
must fusefat -o rw+ "$(image fat.img mkfs.vfat)" "$(at "$fuse" /media/user/FAT)"
must ntfs-3g "$(loop "$(image ntfs.img mkfs.ntfs -q -F)")" "$(at "$fuse" /media/user/NTFS)"
exfat_stick=$(loop "$(image exfat.img mkfs.exfat)")
removable "$fuse" "$exfat_stick"
must mount.exfat-fuse "$exfat_stick" "$(at "$fuse" /media/user/EXFAT)"
must fuseiso "$work/app.img" "$(at "$fuse" /media/user/ISO)"
btrfs_stick=$(loop "$(IMAGE_SIZE=128M image btrfs-stick.img mkfs.btrfs -q -f)")
removable "$fuse" "$btrfs_stick"
must mount "$btrfs_stick" "$(at "$fuse" /media/user/BTRFS)"
share "$fuse" /media/user/SHARE
expect "FUSE disks" "$fuse" "C: FIXED" "D: REMOVABLE" "E: FIXED" "F: FIXED" "G: FIXED" \
  "H: REMOVABLE" "I: CDROM" "J: REMOVABLE" "K: REMOTE"

# No sysfs, as in some containers: a device number still makes a disk.
bare=$(machine nosys nosys)
must mount "$(loop "$(image bare-data.img mkfs.ext4 -q -F)")" "$(at "$bare" /data)"
must mount -t squashfs -o loop,ro "$work/base.snap" "$(at "$bare" /media/image)"
expect "no sysfs" "$bare" "C: FIXED" "D: FIXED" "E: FIXED"

# A chroot whose root is a folder of a disk mounted outside it: the table lists no mount at
# "/", so C: is the filesystem that holds it, here on a removable disk: as the system's own
# volume, fixed all the same.
outer=$(at "$work" /outer)
chroot_disk=$(loop "$(image chroot.img mkfs.ext4 -q -F)")
must mount "$chroot_disk" "$outer"
jail=$(at "$outer" /srv/jail)
install_program "$jail"
must mount -t proc proc "$jail/proc"
must mount -t sysfs sysfs "$jail/sys"
removable "$jail" "$chroot_disk"
must mount -t tmpfs tmpfs "$(at "$jail" /scratch)"
expect "chroot" "$jail" "C: FIXED" "D: RAMDISK"

# There, and only there, the layer stats "/": once, and no other path. (Calls on a descriptor,
# with an empty path, stat what is already open: the loader's files, standard output; the
# loader, with no cache of its own in the chroot, also probes its library folders.)
if command -v strace >/dev/null; then
  strace -f -qq -o "$work/strace" \
    -e trace=execve,stat,lstat,newfstatat,statx,fstat,statfs,fstatfs chroot "$jail" /drive-report \
    >/dev/null
  check "chroot: the one stat of a path" 'newfstatat(AT_FDCWD, "/", {...}, 0) = 0' \
    "$(sed -n '/execve("\/drive-report"/,$p' "$work/strace" | sed 1d | grep -v '^[0-9]* *[a-z0-9]*([0-9]*, "",' |
      grep -vE '"/(lib|lib64|usr/lib)[/"]' |
      sed -E 's/^[0-9]+ +//; s/\{.*\}/{...}/')"
fi

finish "real machine tables"
