#!/usr/bin/env python3
"""Prints the drives a user of this machine sees, as list_drives.c does, through ctypes.

Usage: list_drives.py [LIBRARY]   (LIBRARY: the shared library's path; libdrive-report.so.1
by default)
"""
import ctypes
import sys


def load(path):
    library = ctypes.CDLL(path)
    snapshot_p = ctypes.c_void_p
    signatures = {
        "drive_report_take_snapshot": (ctypes.c_int, [ctypes.POINTER(snapshot_p)]),
        "drive_report_release_snapshot": (None, [snapshot_p]),
        "drive_report_drive_count": (ctypes.c_int, [snapshot_p]),
        "drive_report_drive_letter": (ctypes.c_char, [snapshot_p, ctypes.c_int]),
        "drive_report_drive_type": (ctypes.c_uint, [snapshot_p, ctypes.c_int]),
        "drive_report_drive_mount_point": (ctypes.c_char_p, [snapshot_p, ctypes.c_int]),
        "drive_report_drive_source": (ctypes.c_char_p, [snapshot_p, ctypes.c_int]),
        "drive_report_drive_fs_type": (ctypes.c_char_p, [snapshot_p, ctypes.c_int]),
        "drive_report_type_name": (ctypes.c_char_p, [ctypes.c_uint]),
        "drive_report_error_text": (ctypes.c_char_p, [ctypes.c_int]),
    }
    for name, (result, arguments) in signatures.items():
        function = getattr(library, name)
        function.restype = result
        function.argtypes = arguments
    return library


def text(raw):
    # The kernel's paths are bytes; a name that is no UTF-8 still prints, escaped.
    return raw.decode("utf-8", "backslashreplace")


def main():
    library = load(sys.argv[1] if len(sys.argv) > 1 else "libdrive-report.so.1")
    snapshot = ctypes.c_void_p()
    error = library.drive_report_take_snapshot(ctypes.byref(snapshot))
    if error != 0:
        reason = text(library.drive_report_error_text(error))
        print(f"list_drives: cannot list the drives: {reason}", file=sys.stderr)
        return 1
    try:
        for i in range(library.drive_report_drive_count(snapshot)):
            letter = text(library.drive_report_drive_letter(snapshot, i))
            kind = text(library.drive_report_type_name(library.drive_report_drive_type(snapshot, i)))
            mount_point = text(library.drive_report_drive_mount_point(snapshot, i))
            fs_type = text(library.drive_report_drive_fs_type(snapshot, i))
            if not mount_point:
                print(f"{letter}: {kind}, not mounted")
            elif not fs_type:
                print(f"{letter}: {kind} at {mount_point}")  # Windows: the root alone
            else:
                source = text(library.drive_report_drive_source(snapshot, i))
                print(f"{letter}: {kind} at {mount_point} ({fs_type} from {source})")
    finally:
        library.drive_report_release_snapshot(snapshot)
    return 0


if __name__ == "__main__":
    sys.exit(main())
