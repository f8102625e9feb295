"""Prints the partitions psutil offers a program: disk_partitions(all=False), one a line as
"MOUNT-POINT<TAB>FS-TYPE". psutil gives no drive type."""
import sys

import psutil

for partition in psutil.disk_partitions(all=False):
    sys.stdout.write(f"{partition.mountpoint}\t{partition.fstype}\n")
