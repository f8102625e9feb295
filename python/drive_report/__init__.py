"""The drives a user of this machine sees, from libdrive-report.

Each drive has its letter, its type as Windows' GetDriveTypeA gives it, and on Linux where it is
mounted, from what, as what filesystem and how: from one read of the kernel's mount table,
without touching any mounted filesystem. A Monitor tells which letters came, went or changed.

    >>> import drive_report
    >>> for drive in drive_report.drives():
    ...     print(drive.letter, drive.type_name, drive.mount_point)
    >>> with drive_report.Monitor() as monitor:
    ...     for change in monitor:
    ...         print("arrived:", change.arrived, "left:", change.left)

The shared library is found as the system's loader finds libdrive-report.so.1, or at the path
that DRIVE_REPORT_LIBRARY names, or at the path given to load().
"""

from ._library import DriveReportError, load, version
from ._drives import (
    CDROM,
    FIXED,
    NO_ROOT_DIR,
    RAMDISK,
    REMOTE,
    REMOVABLE,
    UNKNOWN,
    Drive,
    drives,
    query_type,
    type_name,
)
from ._monitor import Change, Monitor

__all__ = [
    "CDROM",
    "FIXED",
    "NO_ROOT_DIR",
    "RAMDISK",
    "REMOTE",
    "REMOVABLE",
    "UNKNOWN",
    "Change",
    "Drive",
    "DriveReportError",
    "Monitor",
    "drives",
    "load",
    "query_type",
    "type_name",
    "version",
]
