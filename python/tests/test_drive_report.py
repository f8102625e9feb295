"""The Python package on the test build of the shared library, which answers from a machine
laid out in a folder: the desktop of the machine tables (three optical drives, a stick), whose
mount table each test may rewrite. The environment names what the tests need:
DRIVE_REPORT_LIBRARY (the test library), LAY_OUT_MACHINE (the program that lays a machine
out), MACHINE_FILE (the desktop's file), EXPECTED_LISTING (what list_drives prints for it) and
HEADER (include/drive_report.h)."""

import ctypes
import errno
import os
import re
import select
import shutil
import subprocess
import sys
import tempfile
import unittest

import drive_report

# Every wait is for an event: this is only how long a test gives up after.
GENEROUS_TIMEOUT = 20

folder = None
table = None
machine_table = None


def setUpModule():
    global folder, table, machine_table
    folder = tempfile.mkdtemp(prefix="drive-report-python-")
    subprocess.run([os.environ["LAY_OUT_MACHINE"], os.environ["MACHINE_FILE"], folder],
                   check=True)
    table = os.path.join(folder, "mountinfo")
    with open(table) as laid_out:
        machine_table = laid_out.read()
    # The test library reads the folder's name when it is loaded.
    os.environ["DRIVE_REPORT_TEST_MACHINE"] = folder
    drive_report.load(os.environ["DRIVE_REPORT_LIBRARY"])


def tearDownModule():
    shutil.rmtree(folder, ignore_errors=True)


def write_table(text):
    with open(table, "w") as rewritten:
        rewritten.write(text)


def without_line(text, mount_point):
    return "".join(line for line in text.splitlines(True) if f" {mount_point} " not in line)


class TableTestCase(unittest.TestCase):
    def setUp(self):
        write_table(machine_table)

    def tearDown(self):
        write_table(machine_table)


class DrivesTest(TableTestCase):
    def test_lists_the_drives_as_list_drives_does(self):
        lines = []
        for drive in drive_report.drives():
            if not drive.mount_point:
                lines.append(f"{drive.letter}: {drive.type_name}, not mounted")
            else:
                lines.append(f"{drive.letter}: {drive.type_name} at {drive.mount_point} "
                             f"({drive.fs_type} from {drive.source})")
        with open(os.environ["EXPECTED_LISTING"]) as expected:
            self.assertEqual("\n".join(lines) + "\n", expected.read())

    def test_each_drives_facts(self):
        by_letter = {drive.letter: drive for drive in drive_report.drives()}
        system = by_letter["C"]
        self.assertEqual((system.type, system.is_system, system.device), (drive_report.FIXED, True,
                                                                          (259, 2)))
        self.assertEqual((system.options, system.read_only), ("rw,relatime", False))
        disc = by_letter["D"]  # an ISO 9660 disc: the mount and the filesystem are read-only
        self.assertEqual((disc.mount_read_only, disc.filesystem_read_only, disc.read_only),
                         (True, True, True))
        self.assertEqual(disc.options, "ro,nosuid,nodev,relatime")
        self.assertEqual((disc.device, disc.is_system), ((11, 0), False))
        empty = by_letter["E"]  # the empty optical drive: its own device, and no mount
        self.assertEqual((empty.type_name, empty.mount_point, empty.options, empty.device,
                          empty.read_only), ("DRIVE_CDROM", "", "", (11, 1), False))
        stick = by_letter["H"]
        self.assertEqual((stick.type, stick.read_only, stick.device),
                         (drive_report.REMOVABLE, False, (8, 81)))

    def test_a_read_only_remount_of_the_stick(self):
        write_table(machine_table.replace("/media/alice/STICK rw,", "/media/alice/STICK ro,"))
        stick = [drive for drive in drive_report.drives() if drive.letter == "H"][0]
        self.assertEqual((stick.mount_read_only, stick.filesystem_read_only, stick.read_only),
                         (True, False, True))

    def test_a_path_that_is_no_utf8_keeps_its_bytes(self):
        write_table(machine_table.replace("/media/alice/STICK", "/media/alice/ST\\377CK"))
        stick = [drive for drive in drive_report.drives() if drive.letter == "H"][0]
        self.assertEqual(os.fsencode(stick.mount_point), b"/media/alice/ST\xffCK")

    def test_query_type(self):
        drive_report.drives()
        cases = [("c", drive_report.FIXED), ("H", drive_report.REMOVABLE),
                 ("Z", drive_report.NO_ROOT_DIR), ("1", drive_report.NO_ROOT_DIR)]
        for letter, kind in cases:
            with self.subTest(letter=letter):
                self.assertEqual(drive_report.query_type(letter), kind)
        for wrong in ["", "CD", 3]:
            with self.subTest(wrong=wrong), self.assertRaises(ValueError):
                drive_report.query_type(wrong)
        self.assertEqual(drive_report.type_name(drive_report.RAMDISK), "DRIVE_RAMDISK")
        self.assertEqual(drive_report.type_name(7), "(Invalid)")

    def test_a_missing_table_is_an_error(self):
        os.rename(table, table + ".away")
        try:
            with self.assertRaises(drive_report.DriveReportError) as raised:
                drive_report.drives()
            self.assertEqual(raised.exception.errno, errno.ENOENT)
            self.assertEqual(raised.exception.strerror, "No such file or directory")
            with self.assertRaises(drive_report.DriveReportError):
                drive_report.Monitor()
        finally:
            os.rename(table + ".away", table)

    def test_version_is_the_headers(self):
        with open(os.environ["HEADER"]) as header:
            text = header.read()
        parts = tuple(int(re.search(rf"#define DRIVE_REPORT_VERSION_{part} (\d+)", text).group(1))
                      for part in ("MAJOR", "MINOR", "PATCH"))
        self.assertEqual(drive_report.version(), parts)


class MonitorTest(TableTestCase):
    def test_tells_a_letter_that_leaves_and_comes_back(self):
        with drive_report.Monitor() as monitor:
            write_table(without_line(machine_table, "/media/alice/STICK"))
            self.assertTrue(monitor.wait(GENEROUS_TIMEOUT))
            self.assertEqual(monitor.read(), drive_report.Change(arrived="", left="H",
                                                                 changed=""))
            self.assertFalse(monitor.read())
            write_table(machine_table)
            self.assertTrue(monitor.wait(GENEROUS_TIMEOUT))
            self.assertEqual(next(iter(monitor)), ("H", "", ""))

    def test_a_disc_taken_out_changes_its_letter(self):
        with drive_report.Monitor() as monitor:
            write_table(without_line(machine_table, "/media/alice/MOVIE"))
            self.assertTrue(monitor.wait(GENEROUS_TIMEOUT))
            change = next(monitor)
            self.assertEqual((change.arrived, change.left, change.changed), ("", "", "F"))

    def test_its_descriptor_for_a_loop(self):
        with drive_report.Monitor() as monitor:
            write_table(without_line(machine_table, "/media/alice/STICK"))
            change = drive_report.Change("", "", "")
            for _ in range(100):
                readable, _, _ = select.select([monitor], [], [], GENEROUS_TIMEOUT)
                self.assertEqual(readable, [monitor])
                change = monitor.read()
                if change:
                    break
            self.assertEqual(change.left, "H")

    def test_closed_by_its_with_block(self):
        with drive_report.Monitor() as monitor:
            self.assertGreaterEqual(monitor.fileno(), 0)
        for call in (monitor.read, monitor.fileno, lambda: monitor.wait(0)):
            with self.assertRaises(ValueError):
                call()
        monitor.close()  # again: nothing

    def test_a_wait_without_a_change_runs_out(self):
        with drive_report.Monitor() as monitor:
            self.assertFalse(monitor.wait(0.3))


if __name__ == "__main__":
    unittest.main()
