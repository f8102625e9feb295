"""The monitor: which letters came, went or changed, as an iterator of changes."""

import ctypes
from typing import NamedTuple

from ._library import ChangeRecord, check, library

# How long one wait of an iteration lasts, so that a signal (Ctrl-C) is handled between
# waits: ctypes calls cannot be interrupted.
_WAIT_SLICE_MS = 500


def _letters(mask):
    return "".join(chr(ord("A") + i) for i in range(26) if mask >> i & 1)


class Change(NamedTuple):
    """What changed since the monitor's last read, as strings of letters in order."""

    arrived: str  # letters in use now that were not
    left: str  # letters in use before that are not now
    changed: str  # letters in use before and now whose type, mount or device changed

    def __bool__(self):
        return bool(self.arrived or self.left or self.changed)


class Monitor:
    """Watches the drives: iterate over it for each change, or wait() and read(); fileno()
    gives a descriptor to select on (Linux only). Close it, or use it in a with block."""

    def __init__(self):
        self._library = library()
        self._monitor = ctypes.c_void_p()
        check(self._library.drive_report_monitor_open(ctypes.byref(self._monitor)))

    def _open(self):
        if not self._monitor:
            raise ValueError("the monitor is closed")
        return self._monitor

    def fileno(self):
        """The descriptor that is readable when a change may be there (for select, selectors
        or asyncio's add_reader); then read() tells it. Raises OSError on Windows, where the
        monitor has none."""
        fd = self._library.drive_report_monitor_fd(self._open())
        if fd < 0:
            raise OSError("the monitor has no descriptor on this platform")
        return fd

    def read(self):
        """What changed since the last read, as a Change, which is false when nothing did (or a
        burst's change is not read yet). Never waits."""
        record = ChangeRecord(ctypes.sizeof(ChangeRecord), 0, 0, 0)
        check(self._library.drive_report_monitor_read(self._open(), ctypes.byref(record)))
        return Change(_letters(record.arrived), _letters(record.left), _letters(record.changed))

    def wait(self, timeout=None):
        """Waits up to timeout seconds (None: without end) for a change to read; True when there
        is one."""
        if timeout is None:
            while not self.wait(_WAIT_SLICE_MS / 1000):
                pass
            return True
        milliseconds = max(0, int(timeout * 1000))
        return check(self._library.drive_report_monitor_wait(self._open(), milliseconds)) == 1

    def __iter__(self):
        return self

    def __next__(self):
        """The next change, waiting for it as long as it takes."""
        while True:
            self.wait()
            change = self.read()
            if change:
                return change

    def close(self):
        """Closes the monitor; closing it again does nothing."""
        if self._monitor:
            self._library.drive_report_monitor_close(self._monitor)
            self._monitor = ctypes.c_void_p()

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()

    def __del__(self):
        self.close()
