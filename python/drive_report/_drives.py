"""A snapshot of the drives, as a list of records."""

import ctypes
from typing import NamedTuple, Optional, Tuple

from ._library import check, library, text

# The drive types, with the values of Windows' DRIVE_* constants.
UNKNOWN = 0
NO_ROOT_DIR = 1
REMOVABLE = 2
FIXED = 3
REMOTE = 4
CDROM = 5
RAMDISK = 6

_READ_ONLY_MOUNT = 1
_READ_ONLY_FILESYSTEM = 2


class Drive(NamedTuple):
    """One drive as a snapshot saw it. The mount's fields are "" for a drive with no mount (an
    optical drive without a disc) and, but for the mount point, on Windows."""

    letter: str  # "A" to "Z"
    type: int  # one of the types above
    type_name: str  # Windows' constant's name, "DRIVE_FIXED"
    mount_point: str
    source: str
    fs_type: str
    options: str  # the mount's options, "rw,nosuid,relatime"
    mount_read_only: bool  # the mount is read-only
    filesystem_read_only: bool  # the filesystem is
    device: Optional[Tuple[int, int]]  # (major, minor); None on Windows
    is_system: bool  # the drive the system runs from, C:

    @property
    def read_only(self):
        """Whether nothing can be written there: the mount or the filesystem is read-only."""
        return self.mount_read_only or self.filesystem_read_only


def _drive(native, snapshot, i):
    major = ctypes.c_uint()
    minor = ctypes.c_uint()
    has_device = native.drive_report_drive_device(snapshot, i, ctypes.byref(major),
                                                  ctypes.byref(minor))
    read_only = native.drive_report_drive_read_only(snapshot, i)
    kind = native.drive_report_drive_type(snapshot, i)
    return Drive(
        letter=text(native.drive_report_drive_letter(snapshot, i)),
        type=kind,
        type_name=text(native.drive_report_type_name(kind)),
        mount_point=text(native.drive_report_drive_mount_point(snapshot, i)),
        source=text(native.drive_report_drive_source(snapshot, i)),
        fs_type=text(native.drive_report_drive_fs_type(snapshot, i)),
        options=text(native.drive_report_drive_options(snapshot, i)),
        mount_read_only=bool(read_only & _READ_ONLY_MOUNT),
        filesystem_read_only=bool(read_only & _READ_ONLY_FILESYSTEM),
        device=(major.value, minor.value) if has_device else None,
        is_system=bool(native.drive_report_drive_is_system(snapshot, i)),
    )


def drives():
    """The drives in use now, in the order of their letters; raises DriveReportError when they
    cannot be had."""
    native = library()
    snapshot = ctypes.c_void_p()
    check(native.drive_report_take_snapshot(ctypes.byref(snapshot)))
    try:
        return [_drive(native, snapshot, i) for i in range(native.drive_report_drive_count(snapshot))]
    finally:
        native.drive_report_release_snapshot(snapshot)


def _letter_byte(letter):
    if not isinstance(letter, str) or len(letter) != 1:
        raise ValueError(f"a drive letter is one character, not {letter!r}")
    return letter.encode("latin-1", "replace")


def query_type(letter):
    """One letter's type as GetDriveTypeA answers it now: NO_ROOT_DIR for a letter with no
    volume, or a volume unmounted since the last snapshot."""
    return library().drive_report_query_type(_letter_byte(letter))


def type_name(kind):
    """Windows' constant name of a drive type, or "(Invalid)"."""
    return text(library().drive_report_type_name(kind))
