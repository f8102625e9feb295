#!/usr/bin/env bash
# Measures how GLib, psutil, Qt and Rust's sysinfo list "the drives a user sees" on each
# machine table, against the drives drive-report's library gives there, and prints the
# figures as Markdown. Each library runs as it really runs: in a root made for the machine,
# reading that machine's table where it reads its own (see README.md). Run as root, after
# `scripts/install-deps compare` and the ci-host build.
# Usage: bench/compare/run.sh [BUILD-DIR]      (default build/ci-host)
#        bench/compare/run.sh --write [BUILD-DIR]   also writes bench/compare/results.md
# With COMPARE_KEEP=DIR, what each program printed on each machine is kept in DIR/MACHINE/.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
write=
if [ "${1:-}" = --write ]; then
  write=1
  shift
fi
build=${1:-$repo/build/ci-host}
tables=$repo/tests/drive_layer/machine_tables
fixture=$build/tests/library/fixture
lay_out=$build/tests/library/lay_out_machine

[ "$(id -u)" -eq 0 ] || { echo "run.sh: needs root (mount namespaces, chroot)" >&2; exit 1; }
for need in "$lay_out" "$fixture/libdrive-report.so.1"; do
  [ -e "$need" ] || { echo "run.sh: no $need: build the ci-host preset first" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bin=$work/bin
mkdir -p "$bin" "$work/out"

# The programs, built here so that each links this machine's libraries.
read -ra glib_flags <<<"$(pkg-config --cflags --libs gio-unix-2.0)"
read -ra qt_flags <<<"$(pkg-config --cflags --libs Qt5Core)"
cc -O2 -Wall -Wextra -Werror -o "$bin/glib_mounts" "$here/glib_mounts.c" "${glib_flags[@]}"
g++ -O2 -Wall -Wextra -Werror -fPIC -o "$bin/qt_volumes" "$here/qt_volumes.cpp" "${qt_flags[@]}"
cp "$here/psutil_partitions.py" "$bin/"
cc -O2 -Wall -Wextra -Werror -I"$repo/include" -o "$work/our_drives" "$here/our_drives.c" \
  -L"$fixture" -ldrive-report
libraries=(glib psutil qt)
programs=(glib=/.compare/glib_mounts "psutil=python3 /.compare/psutil_partitions.py"
  qt=/.compare/qt_volumes)
# sysinfo from Debian's packaged crates, with Debian's own cargo and rustc and no network.
if [ -d /usr/share/cargo/registry ] && [ -x /usr/bin/cargo ]; then
  mkdir -p "$work/cargo-home"
  cat >"$work/cargo-home/config.toml" <<'CONFIG'
[source.crates-io]
replace-with = "debian"
[source.debian]
directory = "/usr/share/cargo/registry"
[net]
offline = true
CONFIG
  cp -r "$here/sysinfo_disks" "$work/sysinfo_disks"
  if CARGO_HOME=$work/cargo-home RUSTC=/usr/bin/rustc /usr/bin/cargo build --quiet --release \
    --manifest-path "$work/sysinfo_disks/Cargo.toml" --target-dir "$work/cargo-target" >&2; then
    cp "$work/cargo-target/release/sysinfo_disks" "$bin/"
    libraries+=(sysinfo)
    programs+=(sysinfo=/.compare/sysinfo_disks)
  else
    echo "run.sh: sysinfo did not build: measured without it" >&2
  fi
fi

for table in "$tables"/*.txt; do
  machine=$(basename "$table" .txt)
  folder=$work/machines/$machine out=$work/out/$machine scratch=$work/scratch/$machine
  mkdir -p "$folder" "$out" "$scratch"
  "$lay_out" "$table" "$folder"
  DRIVE_REPORT_TEST_MACHINE=$folder LD_LIBRARY_PATH=$fixture "$work/our_drives" >"$out/ours"
  unshare --mount --propagation private "$here/in_root.sh" "$table" "$folder/mountinfo" "$bin" \
    "$scratch" "$out" "${programs[@]}" 2>"$work/machines/$machine.log" ||
    { cat "$work/machines/$machine.log" >&2; echo "run.sh: $machine failed" >&2; exit 1; }
  for library in "${libraries[@]}"; do
    if [ -s "$out/$library.err" ]; then
      echo "run.sh: $library on $machine said:" >&2
      sed 's/^/  /' "$out/$library.err" >&2
    fi
  done
done

figures=$(python3 "$here/compare.py" "$work/out" "${libraries[@]}")
if [ -n "${COMPARE_KEEP:-}" ]; then
  mkdir -p "$COMPARE_KEEP"
  cp -r "$work/out/." "$COMPARE_KEEP/"
fi
printf '%s\n' "$figures"
if [ -n "$write" ]; then
  {
    echo "# Listing the drives a user sees: other libraries against drive-report"
    echo
    echo "Measured $(date -u +%Y-%m-%d) by \`bench/compare/run.sh\` on the machine tables of"
    echo "tests/drive_layer/machine_tables (each machine's first table), every library run as root"
    echo "in a root made for the machine (see README.md for what that root fakes and cannot)."
    echo
    echo "Versions: $(dpkg-query -W -f '${Package} ${Version}, ' libglib2.0-0 python3-psutil \
      libqt5core5a librust-sysinfo-dev rustc 2>/dev/null | sed 's/, $//'); drive-report at" \
      "$(git -C "$repo" rev-parse --short HEAD)."
    echo
    printf '%s\n' "$figures"
  } >"$here/results.md"
fi
