#!/usr/bin/env bash
# Runs each compared program in a root made for one machine, inside a mount namespace of its
# own (run it under `unshare --mount --propagation private`): a tmpfs, without device access,
# holding this machine's /usr and /etc as overlays (so that mount points below them can be
# made without touching this machine's), the links a merged /usr has, and what fill_root.py
# puts there. Each program's output goes to OUT-DIR/NAME.
# The mounts go with the namespace; SCRATCH, an empty folder, holds them meanwhile.
# Usage: in_root.sh MACHINE-FILE MOUNTINFO PROGRAM-DIR SCRATCH OUT-DIR NAME=COMMAND...
set -euo pipefail
machine_file=$1 mountinfo=$2 programs=$3 scratch=$4 out=$5
shift 5
here=$(cd "$(dirname "$0")" && pwd)

root=$scratch/root layers=$scratch/layers
mkdir -p "$root" "$layers"
mount -t tmpfs -o nodev,nosuid,mode=755 compare-root "$root"
mount -t tmpfs -o nodev,nosuid compare-layers "$layers"
for tree in usr etc; do
  mkdir -p "$root/$tree" "$layers/$tree/upper" "$layers/$tree/work"
  mount -t overlay -o "lowerdir=/$tree,upperdir=$layers/$tree/upper,workdir=$layers/$tree/work" \
    compare-$tree "$root/$tree"
done
for link in bin sbin lib lib32 lib64 libx32; do
  [ -e "/usr/$link" ] && ln -s "usr/$link" "$root/$link"
done
mkdir -p "$root/tmp" "$root/run" "$root/sys" "$root/root" "$root/.compare"
chmod 1777 "$root/tmp"
cp -a "$programs/." "$root/.compare/"
python3 "$here/fill_root.py" "$machine_file" "$mountinfo" "$root"

for program in "$@"; do
  name=${program%%=*}
  status=0
  env -i PATH=/usr/bin:/bin HOME=/root LANG=C.UTF-8 USER=root LOGNAME=root \
    /usr/sbin/chroot "$root" /bin/sh -c "${program#*=}" >"$out/$name" 2>"$out/$name.err" ||
    status=$?
  [ "$status" -eq 0 ] || echo "in_root: $name failed on $(basename "$machine_file"), status $status" >&2
done
