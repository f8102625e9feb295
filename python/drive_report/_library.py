"""Loads libdrive-report and declares its functions to ctypes."""

import ctypes
import os
import sys
import threading

# The least version of the library this package needs: the monitor and the mount facts came
# with 1.1.
REQUIRED_VERSION = 10100

_snapshot = ctypes.c_void_p
_monitor = ctypes.c_void_p


class ChangeRecord(ctypes.Structure):
    """drive_report_change: letter masks, bit 0 for A:, after the record's own size."""

    _fields_ = [
        ("size", ctypes.c_uint),
        ("arrived", ctypes.c_uint),
        ("left", ctypes.c_uint),
        ("changed", ctypes.c_uint),
    ]


# Every function of the C interface, with its result and arguments.
SIGNATURES = {
    "drive_report_take_snapshot": (ctypes.c_int, [ctypes.POINTER(_snapshot)]),
    "drive_report_release_snapshot": (None, [_snapshot]),
    "drive_report_drive_count": (ctypes.c_int, [_snapshot]),
    "drive_report_drive_letter": (ctypes.c_char, [_snapshot, ctypes.c_int]),
    "drive_report_drive_type": (ctypes.c_uint, [_snapshot, ctypes.c_int]),
    "drive_report_drive_mount_point": (ctypes.c_char_p, [_snapshot, ctypes.c_int]),
    "drive_report_drive_source": (ctypes.c_char_p, [_snapshot, ctypes.c_int]),
    "drive_report_drive_fs_type": (ctypes.c_char_p, [_snapshot, ctypes.c_int]),
    "drive_report_query_type": (ctypes.c_uint, [ctypes.c_char]),
    "drive_report_type_name": (ctypes.c_char_p, [ctypes.c_uint]),
    "drive_report_error_text": (ctypes.c_char_p, [ctypes.c_int]),
    "drive_report_version": (ctypes.c_int, []),
    "drive_report_drive_read_only": (ctypes.c_uint, [_snapshot, ctypes.c_int]),
    "drive_report_drive_options": (ctypes.c_char_p, [_snapshot, ctypes.c_int]),
    "drive_report_drive_device": (
        ctypes.c_int,
        [_snapshot, ctypes.c_int, ctypes.POINTER(ctypes.c_uint), ctypes.POINTER(ctypes.c_uint)],
    ),
    "drive_report_drive_is_system": (ctypes.c_int, [_snapshot, ctypes.c_int]),
    "drive_report_snapshot_query_type": (ctypes.c_uint, [_snapshot, ctypes.c_char]),
    "drive_report_monitor_open": (ctypes.c_int, [ctypes.POINTER(_monitor)]),
    "drive_report_monitor_fd": (ctypes.c_int, [_monitor]),
    "drive_report_monitor_read": (ctypes.c_int, [_monitor, ctypes.POINTER(ChangeRecord)]),
    "drive_report_monitor_wait": (ctypes.c_int, [_monitor, ctypes.c_int]),
    "drive_report_monitor_close": (None, [_monitor]),
}


class DriveReportError(OSError):
    """A call of the library failed: errno is the error's number (on Linux an errno, on
    Windows a system error code), strerror the library's text for it."""


_loaded = None
_loading = threading.Lock()


def _default_path():
    named = os.environ.get("DRIVE_REPORT_LIBRARY")
    if named:
        return named
    return "libdrive-report.dll" if sys.platform == "win32" else "libdrive-report.so.1"


def load(path=None):
    """Loads the library at path (by default, DRIVE_REPORT_LIBRARY or the system's
    libdrive-report.so.1) for every later call, and returns it. Without a path, a library
    already loaded is kept."""
    global _loaded
    with _loading:
        if path is None and _loaded is not None:
            return _loaded
        library = ctypes.CDLL(path or _default_path())
        if not hasattr(library, "drive_report_version"):
            raise ImportError(f"{path or _default_path()} is libdrive-report 1.0; 1.1 is needed")
        for name, (result, arguments) in SIGNATURES.items():
            function = getattr(library, name)
            function.restype = result
            function.argtypes = arguments
        if library.drive_report_version() < REQUIRED_VERSION:
            raise ImportError(f"libdrive-report {library.drive_report_version()} is too old")
        _loaded = library
        return library


def library():
    """The library loaded, loading the default one the first time."""
    return _loaded if _loaded is not None else load()


def text(raw):
    """The library's text as str: the kernel's paths are bytes, and a name that is no UTF-8
    keeps its bytes as surrogates, as os.fsdecode does."""
    return raw.decode("utf-8", "surrogateescape") if raw is not None else ""


def check(error):
    """Raises DriveReportError for a negative result."""
    if error < 0:
        raise DriveReportError(-error, text(library().drive_report_error_text(error)))
    return error


def version():
    """The loaded library's version as (major, minor, patch)."""
    number = library().drive_report_version()
    return (number // 10000, number // 100 % 100, number % 100)
