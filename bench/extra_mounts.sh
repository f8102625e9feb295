# The extra mounts the benchmarks measure with, in the caller's private mount namespace; source
# it. Three kinds: tmpfs mounts in a tmpfs's folders that could take letters; tmpfs mounts at
# folders of the root's own disk, whose first ones take every letter left and the rest come
# beside a full set of letters, as a login node's automounted homes or a build farm's scratch
# mounts do; and pods' secrets under the kubelet's folder, which take none, so that every line
# of them is read and classified in full.

# with_extra COUNT KIND: mounts COUNT extra tmpfs mounts of KIND (letters, beside or pods).
with_extra() {
  local count=$1 kind=$2 i
  if [ "$kind" = letters ]; then
    # At a folder where a user keeps drives (RAM in scratch space is the programs' own), in a
    # tmpfs that only holds them, which takes no letter.
    mkdir -p /mnt
    place=$(mktemp -d /mnt/drive-report-bench.XXXXXX)
    mount -t tmpfs bench "$place"
    for i in $(seq "$count"); do
      mkdir "$place/m$i"
      mount -t tmpfs "extra$i" "$place/m$i"
    done
  elif [ "$kind" = beside ]; then
    # A folder of the root's disk, which is no mount of its own.
    place=$(mktemp -d /bench-beside.XXXXXX)
    for i in $(seq "$count"); do
      mkdir "$place/m$i"
      mount -t tmpfs "extra$i" "$place/m$i"
    done
  else
    # The kubelet's folder, in a tmpfs over /var/lib that only this namespace sees.
    mount -t tmpfs bench-var-lib /var/lib
    for i in $(seq "$count"); do
      secret=/var/lib/kubelet/pods/0a1b2c3d-0000-4000-8000-$(printf '%012d' "$i")/volumes/kubernetes.io~secret/token
      mkdir -p "$secret"
      mount -t tmpfs tmpfs "$secret"
    done
  fi
}
without_extra() {  # KIND: unmounts what with_extra mounted
  case $1 in
    letters) umount -R "$place" && rmdir "$place" ;;
    beside)
      local folder
      for folder in "$place"/m*; do umount "$folder"; done
      rm -r "$place"
      ;;
    *) umount -R /var/lib ;;
  esac
}
