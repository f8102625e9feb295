#!/usr/bin/env bash
# Checks the packages that scripts/package made: each zip's files, README.txt's CR LF line
# ends, the exe's version resource, manifest and imports; the Debian package's control fields
# and contents, and that package installed with dpkg into a pristine Debian 12 root, where the
# program runs and man finds its page; and the installed Windows exes under Wine.
# The static Linux programs in their tarballs: each a static ELF of its architecture, and run
# (under qemu for ARM) it prints what the native program prints.
# Also checks what `cmake --install` puts in a prefix from the native build, when there is one.
# Usage: package_test.sh PACKAGE-FOLDER (as root for the Debian root and the 32-bit Wine)
# NATIVE_BUILD names the native build folder (build/host by default).
set -u
packages=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
version=$(sed -n 's/^project(drive-report VERSION \([0-9.]*\).*/\1/p' "$repo/CMakeLists.txt")

# shellcheck source=script_helpers.sh
source "$here/script_helpers.sh"
# The programs' reports of this machine are compared with each other: as root, in a mount
# namespace of the test's own, so that mounts made elsewhere meanwhile change none of them.
[ "$(id -u)" -ne 0 ] || in_mount_namespace INSIDE_TEST_NAMESPACE "$0" "$@"
native_build=$(realpath "${NATIVE_BUILD:-$repo/build/host}")

# Every package is there, or nothing else is worth checking.
rpm_names="drive-report drive-report-libs drive-report-devel"
for file in "drive-report-$version-win32.zip" "drive-report-$version-win64.zip" \
  "drive-report-$version-win32-dev.zip" "drive-report-$version-win64-dev.zip" \
  "drive-report_${version}_amd64.deb" "libdrive-report1_${version}_amd64.deb" \
  "libdrive-report-dev_${version}_amd64.deb" "python3-drive-report_${version}_all.deb" \
  "drive-report-$version-linux-x86_64.tar.gz" \
  "drive-report-$version-linux-aarch64.tar.gz" "drive-report-$version-linux-armhf.tar.gz" \
  $(for arch in x86_64 aarch64; do for name in $rpm_names; do
    echo "$name-$version-1.$arch.rpm"; done; done); do
  if [ -f "$packages/$file" ]; then pass "$file is there"; else fail "$file is there"; fi
done
[ "$failures" -eq 0 ] || finish package
for tool in unzip wrestool dpkg-deb i686-w64-mingw32-objdump groff readelf qemu-aarch64-static \
  qemu-arm-static rpm rpmlint rpm2cpio cpio cc pkg-config cmake dpkg-gensymbols dpkg-shlibdeps \
  i686-w64-mingw32-gcc x86_64-w64-mingw32-gcc x86_64-w64-mingw32-objdump; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/install-deps installs it)"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT


for bits in 32 64; do
  zip=$packages/drive-report-$version-win$bits.zip
  top=drive-report-$version-win$bits
  check "win$bits zip: its files" \
    "$top/LICENSE.txt $top/README.txt $top/bin/ $top/bin/drive-report.exe" \
    "$(unzip -Z1 "$zip" 2>&1 | sort | tr '\n' ' ' | sed 's/ $//')"
  unzip -q -d "$work/win$bits" "$zip"
  readme=$work/win$bits/$top/README.txt
  check "win$bits zip: README.txt is the README" "$(cat "$repo/README.md")" "$(tr -d '\r' <"$readme")"
  check "win$bits zip: every line of README.txt ends in CR LF" 0 \
    "$(grep -c $'[^\r]$\|^$' "$readme")"
  check "win$bits zip: LICENSE.txt is the licence, in CR LF lines" "$(cat "$repo/LICENSE")" \
    "$(tr -d '\r' <"$work/win$bits/$top/LICENSE.txt")"
  exe=$work/win$bits/$top/bin/drive-report.exe
  strings=$(wrestool -x --raw --type=16 "$exe" | strings -el | tr '\n' '|')
  for pair in "FileVersion|$version.0.0" "ProductVersion|$version.0.0" \
    "ProductName|drive-report" "OriginalFilename|drive-report.exe" \
    "FileDescription|Prints the type of every drive letter in use"; do
    if [[ "|$strings" == *"|$pair|"* ]]; then
      echo "ok: win$bits exe: version resource has ${pair%%|*}"
      passes=$((passes + 1))
    else
      echo "FAIL: win$bits exe: version resource lacks '$pair': $strings"
      failures=$((failures + 1))
    fi
  done
  manifest=$(wrestool -x --raw --type=24 --name=1 "$exe")
  check "win$bits exe: the manifest runs it as the invoker" 1 \
    "$(grep -c 'requestedExecutionLevel level="asInvoker" uiAccess="false"' <<<"$manifest")"
  check "win$bits exe: the manifest names Windows 10 and 11" 1 \
    "$(grep -c '8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a' <<<"$manifest")"
done
check_runs "win32 exe from the zip: PE32 console program importing only KERNEL32 and msvcrt" \
  bash "$here/pe_imports_test.sh" "$work/win32/drive-report-$version-win32/bin/drive-report.exe"

# The developer zips: the DLL, its import library and the header, with the README and the
# licence, in the folder the program's zip unpacks to; the DLL exports the interface alone and
# imports only what the exe does; the C example builds on them with MinGW (and runs under Wine
# with the root's checks below).
for bits in 32 64; do
  zip=$packages/drive-report-$version-win$bits-dev.zip
  top=drive-report-$version-win$bits
  toolchain=$([ "$bits" = 32 ] && echo i686 || echo x86_64)-w64-mingw32
  check "win$bits developer zip: its files" "$top/LICENSE.txt
$top/README.txt
$top/bin/
$top/bin/libdrive-report.dll
$top/include/
$top/include/drive_report.h
$top/lib/
$top/lib/libdrive-report.dll.a" "$(unzip -Z1 "$zip" 2>&1 | sort)"
  unzip -q -d "$work/win$bits-dev" "$zip"
  dev=$work/win$bits-dev/$top
  check "win$bits developer zip: README.txt and LICENSE.txt are the program zip's" \
    "$(cat "$work/win$bits/$top/README.txt" "$work/win$bits/$top/LICENSE.txt")" \
    "$(cat "$dev/README.txt" "$dev/LICENSE.txt")"
  check "win$bits developer zip: the header is include/drive_report.h" \
    "$(cat "$repo/include/drive_report.h")" "$(cat "$dev/include/drive_report.h")"
  check_runs "win$bits developer zip: the DLL exports the interface alone" \
    bash "$here/library/symbols_test.sh" "$repo/include/drive_report.h" "$toolchain-nm" \
    "$toolchain-objdump" "$toolchain-readelf" "$dev/bin/libdrive-report.dll"
  check "win$bits developer zip: the DLL imports only KERNEL32 and msvcrt" \
    "KERNEL32.dll msvcrt.dll" \
    "$("$toolchain-objdump" -p "$dev/bin/libdrive-report.dll" | awk '/DLL Name:/ { print $3 }' |
      sort | tr '\n' ' ' | sed 's/ $//')"
  check_runs "win$bits developer zip: the C example builds on its header and import library" \
    "$toolchain-gcc" -std=c99 -Wall -Wextra -Werror -I"$dev/include" \
    -o "$work/list_drives$bits.exe" "$repo/examples/list_drives.c" "$dev/lib/libdrive-report.dll.a"
done

if [ -x "$native_build/drive-report" ]; then
  cmake --install "$native_build" --prefix "$work/prefix" >/dev/null
  check "install: the program, the library and their manual pages" "bin/drive-report
include/drive_report.h
lib/cmake/DriveReport/DriveReportConfig.cmake
lib/cmake/DriveReport/DriveReportConfigVersion.cmake
lib/cmake/DriveReport/DriveReportTargets-release.cmake
lib/cmake/DriveReport/DriveReportTargets.cmake
lib/libdrive-report.a
lib/libdrive-report.so -> libdrive-report.so.1
lib/libdrive-report.so.1 -> libdrive-report.so.1.1.0
lib/libdrive-report.so.1.1.0
lib/pkgconfig/drive-report.pc
share/man/man1/drive-report.1
share/man/man3/drive_report.3" \
    "$(cd "$work/prefix" && find . -type f -printf '%P\n' -o -type l -printf '%P -> %l\n' | sort)"
fi

deb=$packages/drive-report_${version}_amd64.deb
field() { dpkg-deb -f "$deb" "$1"; }
check "deb: package name" drive-report "$(field Package)"
check "deb: version" "$version" "$(field Version)"
check "deb: architecture" amd64 "$(field Architecture)"
check "deb: depends on the C library alone" "libc6" "$(field Depends | sed 's/ *(.*)//')"
check "deb: a description" "print the type of every drive letter in use" \
  "$(field Description | head -n 1)"
check "deb: its files" "./usr/bin/drive-report
./usr/share/doc/drive-report/changelog.gz
./usr/share/doc/drive-report/copyright
./usr/share/man/man1/drive-report.1.gz" \
  "$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort)"
# Debian's own checker finds nothing to warn of, nor any error.
if command -v lintian >/dev/null; then
  check "deb: lintian's errors and warnings" "" "$(lintian "$deb" 2>&1 | grep -E '^(E|W):')"
fi
check "the manual page: no warnings from groff" "" \
  "$(groff -ww -z -man "$repo/man/drive-report.1" 2>&1)"
dpkg-deb -x "$deb" "$work/deb"
check "deb: the manual page, compressed" "$(cat "$repo/man/drive-report.1")" \
  "$(gzip -dc "$work/deb/usr/share/man/man1/drive-report.1.gz")"
check "deb: the copyright file names the MIT licence's terms" "License: Expat" \
  "$(grep '^License:' "$work/deb/usr/share/doc/drive-report/copyright")"

# The library's two Debian packages, unpacked together as they are installed.
multiarch=usr/lib/x86_64-linux-gnu
library_deb=$packages/libdrive-report1_${version}_amd64.deb
dev_deb=$packages/libdrive-report-dev_${version}_amd64.deb
for entry in "$library_deb|libdrive-report1|libs|libc6" \
  "$dev_deb|libdrive-report-dev|libdevel|libdrive-report1 (= $version)"; do
  IFS='|' read -r file name section depends <<<"$entry"
  check "$name deb: name, version, architecture and section" "$name $version amd64 $section" \
    "$(dpkg-deb -f "$file" Package Version Architecture Section | sed 's/^[A-Za-z]*: //' |
      tr '\n' ' ' | sed 's/ $//')"
  # The C library's version is what the library's own symbols need; the development files
  # need the library of exactly their version.
  check "$name deb: depends on $depends" "$depends" \
    "$(dpkg-deb -f "$file" Depends | sed 's/^libc6 *(.*)$/libc6/')"
  if command -v lintian >/dev/null; then
    check "$name deb: lintian's errors and warnings" "" "$(lintian "$file" 2>&1 | grep -E '^(E|W):')"
  fi
  dpkg-deb -x "$file" "$work/library"
  check "$name deb: the copyright file is the program's" "$(cat "$repo/packaging/copyright")" \
    "$(cat "$work/library/usr/share/doc/$name/copyright")"
done
check "libdrive-report1 deb: its files" "./$multiarch/libdrive-report.so.1 -> libdrive-report.so.1.1.0
./$multiarch/libdrive-report.so.1.1.0
./usr/share/doc/libdrive-report1/changelog.gz
./usr/share/doc/libdrive-report1/copyright" \
  "$(dpkg-deb -c "$library_deb" | awk '$1 !~ /^d/ { print $6, $7, $8 }' | sed 's/ *$//' | sort)"
check "libdrive-report-dev deb: its files" "./usr/include/drive_report.h
./$multiarch/cmake/DriveReport/DriveReportConfig.cmake
./$multiarch/cmake/DriveReport/DriveReportConfigVersion.cmake
./$multiarch/cmake/DriveReport/DriveReportTargets-release.cmake
./$multiarch/cmake/DriveReport/DriveReportTargets.cmake
./$multiarch/libdrive-report.a
./$multiarch/libdrive-report.so -> libdrive-report.so.1
./$multiarch/pkgconfig/drive-report.pc
./usr/share/doc/libdrive-report-dev/changelog.gz
./usr/share/doc/libdrive-report-dev/copyright
./usr/share/man/man3/drive_report.3.gz" \
  "$(dpkg-deb -c "$dev_deb" | awk '$1 !~ /^d/ { print $6, $7, $8 }' | sed 's/ *$//' | sort)"
check "libdrive-report1 deb: its control files: a symbols file, a shlibs file, the ldconfig trigger" \
  "control md5sums shlibs symbols triggers" \
  "$(dpkg-deb --ctrl-tarfile "$library_deb" | tar -t | sed 's|^\./||' | grep . | sort | tr '\n' ' ' |
    sed 's/ $//')"
mkdir -p "$work/library/DEBIAN"
dpkg-deb -e "$library_deb" "$work/library/DEBIAN"
check "libdrive-report1 deb: its symbols file is packaging/libdrive-report1.symbols" \
  "$(cat "$repo/packaging/libdrive-report1.symbols")" "$(cat "$work/library/DEBIAN/symbols")"
check "libdrive-report1 deb: the ldconfig trigger" "activate-noawait ldconfig" \
  "$(cat "$work/library/DEBIAN/triggers")"
shared=$work/library/$multiarch/libdrive-report.so.1.1.0
check "libdrive-report1 deb: the library's SONAME" "libdrive-report.so.1" \
  "$(readelf -dW "$shared" | sed -n 's/.*(SONAME) *Library soname: \[\(.*\)\]/\1/p')"
# What the library exports (its defined dynamic symbols, each with its version, and the version
# itself): the interface's names alone, and, as dpkg-gensymbols reads them in its strictest
# mode, exactly what the symbols file lists.
exported=$(readelf --dyn-syms -W "$shared" |
  awk '$1 ~ /^[0-9]+:$/ && $7 != "UND" && $5 != "LOCAL" && $8 != "" { print $8 }')
check "libdrive-report1 deb: every exported name is drive_report_, of a version node, or that node" \
  "" "$(grep -Ev '^(drive_report_[a-z_]+@@DRIVE_REPORT_1(\.1)?|DRIVE_REPORT_1(\.1)?)$' <<<"$exported")"
mkdir -p "$work/symbols/debian"
printf 'Source: drive-report\n\nPackage: libdrive-report1\nArchitecture: any\n' \
  >"$work/symbols/debian/control"
cp "$repo/packaging/changelog" "$work/symbols/debian/changelog"
check_runs "libdrive-report1 deb: the library's symbols are the symbols file's, no more, no fewer" \
  bash -c 'cd "$1" && dpkg-gensymbols -c4 -plibdrive-report1 -P"$2" -I"$3" -O/dev/null' \
  symbols "$work/symbols" "$work/library" "$repo/packaging/libdrive-report1.symbols"
check "libdrive-report-dev deb: the manual page drive_report(3), compressed" \
  "$(cat "$repo/man/drive_report.3")" \
  "$(gzip -dc "$work/library/usr/share/man/man3/drive_report.3.gz")"
check "libdrive-report-dev deb: the header is include/drive_report.h" \
  "$(cat "$repo/include/drive_report.h")" "$(cat "$work/library/usr/include/drive_report.h")"

# The Python package: Python source alone, for every architecture, on the library of this
# version or later.
python_deb=$packages/python3-drive-report_${version}_all.deb
check "python3-drive-report deb: name, version, architecture and section" \
  "python3-drive-report $version all python" \
  "$(dpkg-deb -f "$python_deb" Package Version Architecture Section | sed 's/^[A-Za-z]*: //' |
    tr '\n' ' ' | sed 's/ $//')"
check "python3-drive-report deb: depends on the library and Python 3" \
  "libdrive-report1 (>= $version), python3:any" "$(dpkg-deb -f "$python_deb" Depends)"
if command -v lintian >/dev/null; then
  check "python3-drive-report deb: lintian's errors and warnings" "" \
    "$(lintian "$python_deb" 2>&1 | grep -E '^(E|W):')"
fi
python_files=$(cd "$repo/python" && find drive_report -name '*.py' | sort |
  sed 's|^|./usr/lib/python3/dist-packages/|')
check "python3-drive-report deb: its files, the package's modules and no compiled one" \
  "$python_files
./usr/share/doc/python3-drive-report/changelog.gz
./usr/share/doc/python3-drive-report/copyright" \
  "$(dpkg-deb -c "$python_deb" | awk '$1 !~ /^d/ { print $6 }' | sort)"
dpkg-deb -x "$python_deb" "$work/python"
check "python3-drive-report deb: the modules are python/drive_report's" "" \
  "$(diff -r -x __pycache__ "$repo/python/drive_report" \
    "$work/python/usr/lib/python3/dist-packages/drive_report" 2>&1)"

# The static Linux programs: readelf's machine name, and how each is run here.
native_report=$("$native_build/drive-report")
for entry in "x86_64|Advanced Micro Devices X86-64|" "aarch64|AArch64|qemu-aarch64-static" \
  "armhf|ARM|qemu-arm-static"; do
  IFS='|' read -r arch machine emulator <<<"$entry"
  tarball=$packages/drive-report-$version-linux-$arch.tar.gz
  top=drive-report-$version-linux-$arch
  check "linux-$arch tarball: its files" "$top/LICENSE
$top/README.md
$top/bin/drive-report
$top/include/drive_report.h
$top/lib/cmake/DriveReport/DriveReportConfig.cmake
$top/lib/cmake/DriveReport/DriveReportConfigVersion.cmake
$top/lib/cmake/DriveReport/DriveReportTargets-release.cmake
$top/lib/cmake/DriveReport/DriveReportTargets.cmake
$top/lib/libdrive-report.a
$top/lib/libdrive-report.so -> libdrive-report.so.1
$top/lib/libdrive-report.so.1 -> libdrive-report.so.1.1.0
$top/lib/libdrive-report.so.1.1.0
$top/lib/pkgconfig/drive-report.pc
$top/share/man/man1/drive-report.1
$top/share/man/man3/drive_report.3" \
    "$(tar -tvzf "$tarball" | awk '$1 !~ /^d/ { print $6, $7, $8 }' | sed 's/ *$//' | sort)"
  mkdir -p "$work/$arch"
  tar -xzf "$tarball" -C "$work/$arch"
  program=$work/$arch/$top/bin/drive-report
  # Whether it is position-independent, and the rest of its hardening, is the hardening
  # test's to say.
  check "linux-$arch program: a program for $machine" "$machine" \
    "$(readelf -h "$program" | awk -F': *' '/Type:/ { split($2, t, " "); type = t[1] }
      /Machine:/ { machine = $2 } END { if (type == "EXEC" || type == "DYN") print machine }')"
  check "linux-$arch program: no interpreter and no libraries to load" "" \
    "$(readelf -lW "$program" | grep INTERP; readelf -dW "$program" | grep NEEDED)"
  check "linux-$arch program: the native program's report, byte for byte" "$native_report" \
    "$(${emulator:+$emulator} "$program")"
done

# The library as its users build with it: tests/library_user.c built with a package's
# pkg-config file and with its CMake package, against the shared library and against the
# static archive (which needs nothing but the C library, as the pkg-config file says). Each
# program prints the native program's report, then the drives' mount points, the same in all.
# check_library_users NAME PKG-CONFIG-FOLDER SYSROOT LIBRARY-FOLDER CMAKE-PACKAGE-FOLDER
check_library_users() {
  local name=$1 pc_dir=$2 sysroot=$3 library_dir=$4 cmake_dir=$5 out=$work/users-$1 flags
  local includes program output first=
  mkdir -p "$out"
  flags=$(PKG_CONFIG_LIBDIR=$pc_dir PKG_CONFIG_SYSROOT_DIR=$sysroot pkg-config --cflags --libs \
    drive-report 2>&1)
  # shellcheck disable=SC2086 # the flags are words
  check_runs "$name: a C program built with pkg-config" \
    cc -o "$out/with-pkg-config" "$here/library_user.c" $flags
  check "$name: that program loads the package's shared library" \
    "$library_dir/libdrive-report.so.1" \
    "$(LD_LIBRARY_PATH=$library_dir ldd "$out/with-pkg-config" 2>&1 | awk '/libdrive-report/ { print $3 }')"
  includes=$(sed 's/ -L.*//' <<<"$flags")
  # shellcheck disable=SC2086
  check_runs "$name: a C program linked with the static archive and the C library alone" \
    cc -o "$out/with-archive" "$here/library_user.c" $includes "$library_dir/libdrive-report.a"
  # The source sits beside the project's own CMakeLists.txt, named relative to it, so that
  # no path of the checkout (which may hold spaces or semicolons) is written into CMake's text.
  mkdir -p "$out/cmake"
  cp "$here/library_user.c" "$out/cmake/"
  printf '%s\n' "cmake_minimum_required(VERSION 3.25)" "project(library_user C)" \
    "find_package(DriveReport 1.0 CONFIG REQUIRED)" \
    "add_executable(with-cmake-shared library_user.c)" \
    "target_link_libraries(with-cmake-shared PRIVATE DriveReport::drive-report)" \
    "add_executable(with-cmake-static library_user.c)" \
    "target_link_libraries(with-cmake-static PRIVATE DriveReport::drive-report-static)" \
    >"$out/cmake/CMakeLists.txt"
  check_runs "$name: C programs built with find_package(DriveReport 1.0 CONFIG)" bash -c \
    'cmake -S "$1" -B "$1/build" -DDriveReport_DIR="$2" && cmake --build "$1/build"' \
    build "$out/cmake" "$cmake_dir"
  for program in "$out/with-pkg-config" "$out/with-archive" "$out/cmake/build/with-cmake-shared" \
    "$out/cmake/build/with-cmake-static"; do
    output=$(LD_LIBRARY_PATH=$library_dir "$program" 2>&1)
    check "$name: $(basename "$program") prints the native program's report first" \
      "$native_report" "$(head -n "$(grep -c . <<<"$native_report")" <<<"$output")"
    [ -n "$first" ] || first=$output
    check "$name: $(basename "$program") prints what the first program printed" "$first" "$output"
  done
}
check "deb: pkg-config's flags" "-I$work/library/usr/include -L$work/library/$multiarch -ldrive-report" \
  "$(PKG_CONFIG_LIBDIR=$work/library/$multiarch/pkgconfig PKG_CONFIG_SYSROOT_DIR=$work/library \
    pkg-config --cflags --libs drive-report | sed 's/ *$//')"
check_library_users "deb" "$work/library/$multiarch/pkgconfig" "$work/library" \
  "$work/library/$multiarch" "$work/library/$multiarch/cmake/DriveReport"
# What a Debian package of a program built with the library depends on, from the symbols file.
mkdir -p "$work/dependent/debian"
printf 'Source: user\n\nPackage: user\nArchitecture: any\n' >"$work/dependent/debian/control"
# tests/library_user.c calls the functions of 1.0 alone: the symbols file gives it 1.0.
check "deb: a program built with the library's 1.0 calls depends on libdrive-report1 (>= 1.0)" \
  "libdrive-report1 (>= 1.0)" \
  "$(cd "$work/dependent" && dpkg-shlibdeps -O -S"$work/library" -l"$work/library/$multiarch" \
    "$work/users-deb/with-pkg-config" 2>/dev/null | grep -o 'libdrive-report1 ([^)]*)')"
x86_64_top=$work/x86_64/drive-report-$version-linux-x86_64
check_library_users "linux-x86_64 tarball" "$x86_64_top/lib/pkgconfig" "" "$x86_64_top/lib" \
  "$x86_64_top/lib/cmake/DriveReport"
# pkg-config finds the library from the tarball's own place, in a copy elsewhere too.
cp -a "$x86_64_top" "$work/moved"
check "linux-x86_64 tarball: pkg-config's flags where the tarball is unpacked" \
  "-I$work/moved/lib/pkgconfig/../../include -L$work/moved/lib/pkgconfig/../../lib -ldrive-report" \
  "$(PKG_CONFIG_LIBDIR=$work/moved/lib/pkgconfig pkg-config --cflags --libs drive-report | sed 's/ *$//')"

# The RPMs, split as Fedora and openSUSE split a program with a library: each one's fields,
# files, documentation, licence, needs and what it provides, and rpmlint's silence on all three
# with the settings of the RPM distributions (packaging/rpmlint.toml, which says why each kept
# finding is kept).
rpm_field() { rpm -qp --queryformat "$1" "$2" 2>&1; }
for arch in x86_64 aarch64; do
  isa=$([ "$arch" = x86_64 ] && echo x86-64 || echo aarch-64)
  for name in $rpm_names; do
    rpm=$packages/$name-$version-1.$arch.rpm
    check "$name $arch rpm: name, version, release, architecture and licence" \
      "$name $version 1 $arch MIT" "$(rpm_field '%{NAME} %{VERSION} %{RELEASE} %{ARCH} %{LICENSE}' "$rpm")"
    case $name in
      drive-report)
        files="/usr/bin/drive-report
/usr/share/doc/drive-report
/usr/share/doc/drive-report/README.md
/usr/share/licenses/drive-report
/usr/share/licenses/drive-report/LICENSE
/usr/share/man/man1/drive-report.1.gz"
        docs="/usr/share/doc/drive-report/README.md
/usr/share/man/man1/drive-report.1.gz"
        licence=/usr/share/licenses/drive-report/LICENSE
        # The static program needs nothing, not even the library.
        needs=""
        provides="drive-report = $version-1
drive-report($isa) = $version-1"
        scripts=""
        ;;
      drive-report-libs)
        files="/usr/lib64/libdrive-report.so.1
/usr/lib64/libdrive-report.so.1.1.0
/usr/share/licenses/drive-report-libs
/usr/share/licenses/drive-report-libs/LICENSE"
        docs=""
        licence=/usr/share/licenses/drive-report-libs/LICENSE
        # The C library, by the versions its symbols need (on aarch64 the dynamic loader too,
        # which holds the stack protector's guard there), and ldconfig for the scriptlets; the
        # newest C library version is the one the Debian package depends on too.
        needs=/sbin/ldconfig
        [ "$arch" = x86_64 ] ||
          needs+=$'\nld-linux-aarch64.so.1()(64bit)\nld-linux-aarch64.so.1(GLIBC_2.17)(64bit)'
        needs+=$'\nlibc.so.6()(64bit)\nlibc.so.6(GLIBC_2.33)(64bit)'
        provides="drive-report-libs = $version-1
drive-report-libs($isa) = $version-1
libdrive-report.so.1()(64bit)
libdrive-report.so.1(DRIVE_REPORT_1)(64bit)
libdrive-report.so.1(DRIVE_REPORT_1.1)(64bit)"
        scripts="postinstall program: /sbin/ldconfig
postuninstall program: /sbin/ldconfig"
        ;;
      drive-report-devel)
        files="/usr/include/drive_report.h
/usr/lib64/cmake/DriveReport
/usr/lib64/cmake/DriveReport/DriveReportConfig.cmake
/usr/lib64/cmake/DriveReport/DriveReportConfigVersion.cmake
/usr/lib64/cmake/DriveReport/DriveReportTargets-release.cmake
/usr/lib64/cmake/DriveReport/DriveReportTargets.cmake
/usr/lib64/libdrive-report.a
/usr/lib64/libdrive-report.so
/usr/lib64/pkgconfig/drive-report.pc
/usr/share/man/man3/drive_report.3.gz"
        docs=/usr/share/man/man3/drive_report.3.gz
        licence=""
        needs="/usr/bin/pkg-config
drive-report-libs = $version"
        provides="drive-report-devel = $version-1
drive-report-devel($isa) = $version-1
pkgconfig(drive-report) = 1.1.0"
        scripts=""
        ;;
    esac
    check "$name $arch rpm: its files" "$files" "$(rpm -qpl "$rpm" 2>&1)"
    check "$name $arch rpm: its documentation" "$docs" \
      "$(rpm -qpd "$rpm" 2>&1 | grep -v '^(contains no files)$')"
    check "$name $arch rpm: its licence" "$licence" \
      "$(rpm -qpL "$rpm" 2>&1 | grep -v '^(contains no files)$')"
    # The C library's versions but the newest are left out, as in the Debian packages' check.
    check "$name $arch rpm: what it needs" "$needs" \
      "$(rpm -qpR "$rpm" 2>&1 | grep -v '^rpmlib(' | grep -Ev '^libc\.so\.6\(GLIBC_2\.([0-9]|[12][0-9]|3[0-2])(\.[0-9]+)*\)' |
        sort -u)"
    check "$name $arch rpm: what it provides" "$provides" "$(rpm -qp --provides "$rpm" 2>&1)"
    check "$name $arch rpm: its scriptlets" "$scripts" "$(rpm -qp --scripts "$rpm" 2>&1)"
  done
  check "drive-report-libs $arch rpm: the shared library is executable, as RPM systems install one" \
    "-rwxr-xr-x" "$(rpm -qplv "$packages/drive-report-libs-$version-1.$arch.rpm" 2>&1 |
      awk '$NF == "/usr/lib64/libdrive-report.so.1.1.0" { print $1 }')"
  rpms=()
  for name in $rpm_names; do rpms+=("$packages/$name-$version-1.$arch.rpm"); done
  check "$arch rpms: rpmlint's errors and warnings" "" \
    "$(rpmlint -c "$repo/packaging/rpmlint.toml" "${rpms[@]}" 2>&1 | grep -E ': (E|W): ')"
done
# The x86_64 RPMs unpacked together as they are installed: a C program builds on them as on
# the Debian packages.
rpm_tree=$work/rpm-files
mkdir -p "$rpm_tree"
for name in $rpm_names; do
  (cd "$rpm_tree" && rpm2cpio "$packages/$name-$version-1.x86_64.rpm" | cpio -idm --quiet)
done
check_library_users "x86_64 rpms" "$rpm_tree/usr/lib64/pkgconfig" "$rpm_tree" "$rpm_tree/usr/lib64" \
  "$rpm_tree/usr/lib64/cmake/DriveReport"

if [ "$(id -u)" -ne 0 ]; then
  summary package
  [ "$failures" -eq 0 ] || exit 1
  skip "the rest needs root, for the pristine Debian root and the 32-bit Wine"
fi

# Installed with dpkg on a pristine Debian 12 machine, with man-db as a user would have it.
machine=$work/machine
"$repo/scripts/debian-root" fresh "$machine" || { echo "FAIL: no pristine root" >&2; exit 1; }
cp "$deb" "$library_deb" "$dev_deb" "$python_deb" "$work/users-deb/with-pkg-config" "$machine/tmp/"
# In the root: the drives from Python, and a wait that a RAM disk mounted in the root's own
# mount namespace ends, whose letter must be the change's.
cat >"$machine/tmp/watch.py" <<'PYTHON'
import os
import subprocess

import drive_report

print("version", drive_report.version())
first = drive_report.drives()[0]
print("first", first.letter, first.type_name)
with drive_report.Monitor() as monitor:
    os.makedirs("/mnt/drive-report-test", exist_ok=True)
    subprocess.run(["mount", "-t", "tmpfs", "test", "/mnt/drive-report-test"], check=True)
    print("waited", monitor.wait(60))
    change = monitor.read()
    mounted = [d.letter for d in drive_report.drives() if d.mount_point == "/mnt/drive-report-test"]
    print("arrived is the RAM disk's letter", change.arrived == "".join(mounted) != "")
PYTHON
installed=$(in_root "$machine" bash -c "
    export DEBIAN_FRONTEND=noninteractive PATH=/usr/sbin:/usr/bin:/sbin:/bin
    apt-get update -qq && apt-get install -y -qq --no-install-recommends man-db python3 \
      >/dev/null 2>&1 || { echo no man-db or python3; exit 1; }
    dpkg -i /tmp/$(basename "$deb") >/dev/null || { echo dpkg failed; exit 1; }
    echo status=\$(dpkg-query -W -f \"\\\${Status}\" drive-report)
    drive-report | head -n 1; echo exit=\${PIPESTATUS[0]}
    man -w drive-report
    MANWIDTH=80 man drive-report 2>&1 | head -n 1
    dpkg -i /tmp/$(basename "$library_deb") /tmp/$(basename "$dev_deb") >/dev/null ||
      { echo dpkg failed; exit 1; }
    echo status=\$(dpkg-query -W -f \"\\\${Status}\" libdrive-report1 libdrive-report-dev)
    ldconfig -p | grep -o 'libdrive-report.so.1 (libc6,x86-64)'
    /tmp/with-pkg-config | head -n 1; echo exit=\${PIPESTATUS[0]}
    man -w drive_report
    dpkg -i /tmp/$(basename "$python_deb") >/dev/null || { echo dpkg failed; exit 1; }
    echo status=\$(dpkg-query -W -f \"\\\${Status}\" python3-drive-report)
    python3 /tmp/watch.py")
umount -R -l "$machine" 2>/dev/null
check "debs on a pristine Debian 12: installed, the program and a program built with the library run, their pages are found, Python lists the drives and sees a mount come" \
  "status=install ok installed
GetDriveType('C:'): DRIVE_FIXED
exit=0
/usr/share/man/man1/drive-report.1.gz
DRIVE-REPORT(1)                  User Commands                 DRIVE-REPORT(1)
status=install ok installedinstall ok installed
libdrive-report.so.1 (libc6,x86-64)
GetDriveType('C:'): DRIVE_FIXED
exit=0
/usr/share/man/man3/drive_report.3.gz
status=install ok installed
version ($(cut -d. -f1 <<<"$version"), $(cut -d. -f2 <<<"$version"), 0)
first C DRIVE_FIXED
waited True
arrived is the RAM disk's letter True" "$installed"

# The RPMs installed with rpm into a scratch root, run there (under qemu for ARM), and removed:
# the library's package cannot go while the development package needs it.
for entry in "x86_64|" "aarch64|qemu-aarch64-static"; do
  IFS='|' read -r arch emulator <<<"$entry"
  root=$work/rpm-$arch
  mkdir -p "$root"
  rpms=()
  for name in $rpm_names; do rpms+=("$packages/$name-$version-1.$arch.rpm"); done
  # The database where RPM systems keep it (Debian's rpm keeps its own in root's home). The
  # scratch root has no C library, pkg-config or ldconfig to satisfy the packages' needs, and
  # no scriptlet can run there.
  in_rpm_root=(rpm --root "$root" --dbpath /var/lib/rpm)
  check_runs "$arch rpms: a database in the scratch root" "${in_rpm_root[@]}" --initdb
  check_runs "$arch rpms: installed with rpm -i" "${in_rpm_root[@]}" -i --nodeps --noscripts \
    --ignorearch "${rpms[@]}"
  check "$arch rpms: rpm lists them installed" \
    "$(for name in $rpm_names; do echo "$name-$version-1.$arch"; done)" \
    "$(for name in $rpm_names; do "${in_rpm_root[@]}" -q "$name" 2>&1; done)"
  check "$arch rpm: the installed program's report is the native program's" "$native_report" \
    "$(${emulator:+$emulator} "$root/usr/bin/drive-report" 2>&1)"
  check "$arch rpm: the installed manual page" "$(cat "$repo/man/drive-report.1")" \
    "$(gzip -dc "$root/usr/share/man/man1/drive-report.1.gz" 2>&1)"
  if "${in_rpm_root[@]}" -e --noscripts drive-report-libs >/dev/null 2>&1; then
    fail "$arch rpms: drive-report-libs cannot be removed while drive-report-devel needs it"
  else
    pass "$arch rpms: drive-report-libs cannot be removed while drive-report-devel needs it"
  fi
  # shellcheck disable=SC2086 # the names are words
  check_runs "$arch rpms: removed with rpm -e" "${in_rpm_root[@]}" -e --noscripts $rpm_names
  check "$arch rpms: nothing left but rpm's own database" "" \
    "$(cd "$root" && find . -path ./var/lib/rpm -prune -o -type f -print)"
done

# The installed exes: byte for byte the exes the suite ran under Wine (stripped, as CPack
# strips them), when TESTED_BUILDS names where those builds are (build/ci- for build/ci-win32);
# otherwise run under Wine here, as the build's own are tested.
for bits in 32 64; do
  exe=$work/win$bits/drive-report-$version-win$bits/bin/drive-report.exe
  tested=${TESTED_BUILDS:+$repo/${TESTED_BUILDS}win$bits/drive-report.exe}
  if [ -n "$tested" ]; then
    strip=$([ "$bits" = 32 ] && echo i686 || echo x86_64)-w64-mingw32-strip
    SOURCE_DATE_EPOCH=$("$repo/scripts/source-date") "$strip" -o "$work/tested$bits.exe" "$tested"
    if cmp -s "$work/tested$bits.exe" "$exe"; then
      pass "win$bits exe from the zip is the exe tested under Wine, byte for byte"
    else
      fail "win$bits exe from the zip is the exe tested under Wine, byte for byte" \
        "$(cmp "$work/tested$bits.exe" "$exe" 2>&1)"
    fi
    continue
  fi
  mode=()
  [ "$bits" = 32 ] && mode=(--wine32 "$repo/scripts/debian-root")
  check_runs "win$bits exe from the zip passes the Wine end-to-end test" \
    bash "$here/wine_report_test.sh" "$exe" "${mode[@]}"
done

# The 64-bit developer zip's DLL under Wine, the C example built on it beside the zip's exe.
check_runs "win64 developer zip: the C example on its DLL passes the Wine end-to-end test" \
  bash "$here/wine_report_test.sh" "$work/win64/drive-report-$version-win64/bin/drive-report.exe" \
  --library "$work/list_drives64.exe" \
  "$work/win64-dev/drive-report-$version-win64/bin/libdrive-report.dll"

finish package
