#!/usr/bin/env bash
# Checks that every program the packages ship is hardened as distributions build theirs, and
# prints a table of what each has. From the shipped file itself: a position-independent
# program (a static PIE for the static ones, which load no interpreter and no library), with
# its relocations read-only after start (RELRO) and done at once (immediate binding), and a
# stack that is not executable; for the Windows exes and the developer zips' DLLs, ASLR
# (dynamic base with relocations, high-entropy addresses for the 64-bit ones) and DEP (NX
# compatible). From the build each package was made of (the shipped programs are stripped):
# main's own machine code checks a stack canary, calls the fortified printf, and starts with the
# processor's branch-target mark where it has one; every source was compiled with stack clash
# protection; and for the .deb's program, Debian's hardening-check says yes to each of its
# checks that apply. The shared library of libdrive-report1, of each tarball and of each
# drive-report-libs RPM likewise: no relocations of its code, RELRO with immediate binding, no
# executable stack, canaries, fortified calls, branch marks and stack clash protection (and
# hardening-check's yes for the .deb's).
# Usage: hardening_test.sh PACKAGE-FOLDER BUILD-FOLDER   (BUILD-FOLDER holds scripts/package's
# builds: build/deb, build/linux-x86_64, ...)
set -u
packages=$(realpath "$1")
builds=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
version=$(sed -n 's/^project(drive-report VERSION \([0-9.]*\).*/\1/p' "$repo/CMakeLists.txt")

# shellcheck source=script_helpers.sh
source "$here/script_helpers.sh"
for tool in readelf unzip dpkg-deb bsdtar hardening-check x86_64-w64-mingw32-objdump \
  i686-w64-mingw32-objdump aarch64-linux-gnu-objdump arm-linux-gnueabihf-objdump; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/install-deps installs it)"
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

table=("| program | loads anywhere | RELRO, bound at once | no code in data | canary | fortified |
  branch marks | stack clash | static |" "|---|---|---|---|---|---|---|---|---|")
table[0]=${table[0]//$'\n'/}
# row NAME CELLS...: a line of the table.
row() {
  local line="| $1 |"
  shift
  for cell in "$@"; do line+=" $cell |"; done
  table+=("$line")
}
# yes_if NAME EXPECTED ACTUAL: check's verdict, and "yes" or "NO" for the table.
yes_if() {
  local before=$failures
  check "$@" >/dev/null
  [ "$failures" -eq "$before" ] && echo yes || echo NO
}
# verdict CHECK-NAME CELL: counts the check the cell stands for, and says so.
verdict() {
  if [ "$2" = yes ]; then pass "$1"; else fail "$1"; fi
}

# check_elf NAME PROGRAM BUILD OBJDUMP MARK STATIC: one Linux program. MARK is the instruction
# that a function compiled for branch protection starts with (empty where the target has none).
check_elf() {
  local name=$1 program=$2 build=$3 objdump=$4 mark=$5 static=$6 position=$7
  local headers dynamic segments main_code pie relro nx canary fortify branch clash linked
  headers=$(readelf -hW "$program" 2>&1)
  dynamic=$(readelf -dW "$program" 2>&1)
  segments=$(readelf -lW "$program" 2>&1)
  if [ "$position" = fixed ]; then
    # A static program where the C library has no start-up code for a static PIE: it loads at
    # its fixed address and has no relocations to protect.
    pie=$(yes_if "$name: a program of fixed address" EXEC \
      "$(sed -n 's/^ *Type: *\([A-Z]*\).*/\1/p' <<<"$headers")")
    verdict "$name: a static program at a fixed address, as its C library allows" "$pie"
    pie="no (no static PIE in its C library)" relro=n/a
  else
    pie=no
    grep -q 'Type: *DYN' <<<"$headers" && grep -q 'Flags:.*PIE' <<<"$dynamic" && pie=yes
    verdict "$name: position-independent" "$pie"
    relro=no
    grep -q GNU_RELRO <<<"$segments" && grep -q '(FLAGS) *BIND_NOW' <<<"$dynamic" && relro=yes
    verdict "$name: read-only relocations, bound at once" "$relro"
  fi
  nx=no
  grep -Eq 'GNU_STACK( +[^ ]+){5} +RW ' <<<"$segments" && nx=yes
  verdict "$name: its stack is not executable" "$nx"
  linked=dynamic
  if [ "$static" = static ]; then
    linked=$(yes_if "$name: no interpreter and no library to load" "" \
      "$(grep INTERP <<<"$segments"; grep NEEDED <<<"$dynamic")")
    verdict "$name: static" "$linked"
  fi

  # main from the unstripped program the package was made of.
  main_code=$("$objdump" -d --no-show-raw-insn --disassemble=main "$build/drive-report" 2>&1 |
    sed -n '/<main>:/,$p')
  canary=no
  grep -q '__stack_chk_fail' <<<"$main_code" && canary=yes
  verdict "$name: main checks a stack canary" "$canary"
  fortify=no
  grep -q '__printf_chk' <<<"$main_code" && fortify=yes
  verdict "$name: main prints with the fortified printf" "$fortify"
  branch=none
  if [ -n "$mark" ]; then
    branch=no
    sed -n 2p <<<"$main_code" | grep -Eq "$mark" && branch=yes
    verdict "$name: main starts with a branch-target mark" "$branch"
  fi
  clash=no
  if [ -f "$build/compile_commands.json" ] &&
    ! grep '"command"' "$build/compile_commands.json" | grep -vq -- -fstack-clash-protection; then
    clash=yes
  fi
  verdict "$name: every source compiled with stack clash protection" "$clash"
  row "$name" "$pie" "$relro" "$nx" "$canary" "$fortify" "$branch" "$clash" "$linked"
}

# check_shared NAME LIBRARY BUILD OBJDUMP MARK: one shipped shared library. Loaded anywhere by
# nature, it must have no relocations of its code (TEXTREL), its relocations read-only and done
# at load, and no executable stack; its exported functions, from the unstripped library of the
# build (BUILD/libdrive-report.so.1.1.0, found where the build put it), start with the branch
# mark, and the library calls the canary's failure and fortified functions of the C library.
check_shared() {
  local name=$1 library=$2 build=$3 objdump=$4 mark=$5
  local dynamic segments built imports relro nx text canary fortify branch clash
  dynamic=$(readelf -dW "$library" 2>&1)
  segments=$(readelf -lW "$library" 2>&1)
  text=no
  grep -q 'Type: *DYN' <<<"$(readelf -hW "$library" 2>&1)" && ! grep -q TEXTREL <<<"$dynamic" &&
    text=yes
  verdict "$name: a shared object with no relocations of its code" "$text"
  relro=no
  grep -q GNU_RELRO <<<"$segments" && grep -Eq '\(FLAGS\) *BIND_NOW|\(FLAGS_1\) *Flags: NOW' \
    <<<"$dynamic" && relro=yes
  verdict "$name: read-only relocations, bound at once" "$relro"
  nx=no
  grep -Eq 'GNU_STACK( +[^ ]+){5} +RW ' <<<"$segments" && nx=yes
  verdict "$name: its stack is not executable" "$nx"
  imports=$(readelf --dyn-syms -W "$library" | awk '$7 == "UND" { print $8 }')
  canary=no
  grep -q '^__stack_chk_fail@' <<<"$imports" && canary=yes
  verdict "$name: checks stack canaries" "$canary"
  fortify=no
  grep -Eq '^__[a-z0-9_]+_chk@' <<<"$imports" && fortify=yes
  verdict "$name: calls the C library's fortified functions" "$fortify"
  built=$(find "$build" -name libdrive-report.so.1.1.0 -type f | head -n 1)
  branch=none
  if [ -n "$mark" ]; then
    branch=no
    if [ -n "$built" ] && "$objdump" -d --no-show-raw-insn \
      --disassemble=drive_report_take_snapshot "$built" 2>&1 |
      sed -n '/<drive_report_take_snapshot>:/,$p' | sed -n 2p | grep -Eq "$mark"; then
      branch=yes
    fi
    verdict "$name: drive_report_take_snapshot starts with a branch-target mark" "$branch"
  fi
  clash=no
  if [ -f "$build/compile_commands.json" ] &&
    ! grep '"command"' "$build/compile_commands.json" | grep -vq -- -fstack-clash-protection; then
    clash=yes
  fi
  verdict "$name: every source compiled with stack clash protection" "$clash"
  row "$name" yes "$relro" "$nx" "$canary" "$fortify" "$branch" "$clash" dynamic
}

# The .deb's program, which Debian's own tool checks too.
deb=$packages/drive-report_${version}_amd64.deb
mkdir -p "$work/deb"
dpkg-deb -x "$deb" "$work/deb"
check_elf ".deb /usr/bin/drive-report" "$work/deb/usr/bin/drive-report" "$builds/deb" objdump \
  endbr64 dynamic anywhere
findings=$(hardening-check "$work/deb/usr/bin/drive-report" 2>&1)
for finding in "Position Independent Executable" "Stack protected" "Fortify Source functions" \
  "Read-only relocations" "Immediate binding"; do
  check "hardening-check of the .deb's program: $finding" yes \
    "$(sed -n "s/^ *$finding: \([a-z]*\).*/\1/p" <<<"$findings")"
done

# The shared library of libdrive-report1, which Debian's tool checks too.
multiarch=usr/lib/x86_64-linux-gnu
dpkg-deb -x "$packages/libdrive-report1_${version}_amd64.deb" "$work/deb"
check_shared ".deb /$multiarch/libdrive-report.so.1.1.0" \
  "$work/deb/$multiarch/libdrive-report.so.1.1.0" "$builds/deb" objdump endbr64
findings=$(hardening-check "$work/deb/$multiarch/libdrive-report.so.1.1.0" 2>&1)
for finding in "Stack protected" "Fortify Source functions" "Read-only relocations" \
  "Immediate binding"; do
  check "hardening-check of the .deb's library: $finding" yes \
    "$(sed -n "s/^ *$finding: \([a-z]*\).*/\1/p" <<<"$findings")"
done

# The static programs of the tarballs and of the RPMs: static PIEs, but where the C library
# has no start-up code for one (rcrt1.o), as Debian 12's for armhf has none.
for entry in "x86_64|linux-x86_64|objdump|g++|endbr64" \
  "aarch64|package-linux-aarch64|aarch64-linux-gnu-objdump|aarch64-linux-gnu-g++|paciasp|bti" \
  "armhf|package-linux-armhf|arm-linux-gnueabihf-objdump|arm-linux-gnueabihf-g++|"; do
  IFS='|' read -r arch build objdump compiler mark <<<"$entry"
  position=anywhere
  [ "$("$compiler" -print-file-name=rcrt1.o)" != rcrt1.o ] || position=fixed
  top=drive-report-$version-linux-$arch
  mkdir -p "$work/$arch"
  tar -xzf "$packages/$top.tar.gz" -C "$work/$arch"
  check_elf "linux-$arch tarball's bin/drive-report" "$work/$arch/$top/bin/drive-report" \
    "$builds/$build" "$objdump" "$mark" static "$position"
  check_shared "linux-$arch tarball's lib/libdrive-report.so.1.1.0" \
    "$work/$arch/$top/lib/libdrive-report.so.1.1.0" "$builds/$build" "$objdump" "$mark"
  [ "$arch" = armhf ] && continue
  rpm=drive-report-$version-1.$arch.rpm
  mkdir -p "$work/rpm-$arch"
  bsdtar -xf "$packages/$rpm" -C "$work/rpm-$arch" ./usr/bin/drive-report
  check_elf "$rpm's /usr/bin/drive-report" "$work/rpm-$arch/usr/bin/drive-report" \
    "$builds/rpm-$arch" "$objdump" "$mark" static "$position"
  rpm=drive-report-libs-$version-1.$arch.rpm
  bsdtar -xf "$packages/$rpm" -C "$work/rpm-$arch" ./usr/lib64/libdrive-report.so.1.1.0
  check_shared "$rpm's /usr/lib64/libdrive-report.so.1.1.0" \
    "$work/rpm-$arch/usr/lib64/libdrive-report.so.1.1.0" "$builds/rpm-$arch" "$objdump" "$mark"
done

# The Windows exes and the developer zips' DLLs: the loader's flags in the optional header, and
# the relocations that a dynamic base needs to be moved.
for bits in 32 64; do
  top=drive-report-$version-win$bits
  objdump=$([ "$bits" = 32 ] && echo i686 || echo x86_64)-w64-mingw32-objdump
  for entry in "exe|$top.zip|bin/drive-report.exe" "DLL|$top-dev.zip|bin/libdrive-report.dll"; do
    IFS='|' read -r kind zip file <<<"$entry"
    mkdir -p "$work/$zip"
    unzip -q -o -d "$work/$zip" "$packages/$zip"
    headers=$("$objdump" -p "$work/$zip/$top/$file" 2>&1)
    wanted="DYNAMIC_BASE NX_COMPAT"
    [ "$bits" = 64 ] && wanted="HIGH_ENTROPY_VA $wanted"
    aslr=$(yes_if "win$bits $kind: $wanted" "$wanted" \
      "$(sed -n '/^DllCharacteristics/,/^[A-Z]/s/^\t*\(HIGH_ENTROPY_VA\|DYNAMIC_BASE\|NX_COMPAT\)$/\1/p' \
        <<<"$headers" | tr '\n' ' ' | sed 's/ $//')")
    verdict "win$bits $kind: ASLR and DEP" "$aslr"
    relocations=no
    grep -q '^Entry 5 0*[1-9a-f][0-9a-f]* [0-9a-f]* Base Relocation Directory' <<<"$headers" &&
      relocations=yes
    verdict "win$bits $kind: relocations to move it by" "$relocations"
    anywhere=no
    [ "$aslr" = yes ] && [ "$relocations" = yes ] && anywhere=yes
    row "${zip#drive-report-$version-}'s $file" "$anywhere" n/a "$aslr" \
      "no (mingw-w64's needs ADVAPI32.dll)" no n/a n/a "its runtime linked in"
  done
done

printf '%s\n' "${table[@]}"
finish hardening
