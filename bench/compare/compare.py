"""Compares what each library listed on each machine with the drives drive-report's library
gives there, and prints the figures as Markdown: a summary table, then one row a machine.

Usage: compare.py OUT-DIR LIBRARY...
OUT-DIR holds a folder a machine, each with "ours" (MOUNT-POINT, FS-TYPE, TYPE a line, tab
separated; no mount point for a drive that has none) and a file a library (MOUNT-POINT and
FS-TYPE, and for sysinfo its removable flag, a line)."""
import os
import sys

NAMES = {
    "glib": "GLib `g_unix_mount_guess_should_display`",
    "psutil": "Python psutil `disk_partitions(all=False)`",
    "qt": "Qt `QStorageInfo::mountedVolumes()`, valid and ready",
    "sysinfo": "Rust sysinfo `Disks`",
}
TYPES = {
    "glib": "no",
    "psutil": "no",
    "qt": "no",
}


def rows(path):
    with open(path, encoding="utf-8") as f:
        return [line.rstrip("\n").split("\t") for line in f if line.strip("\n")]


def main():
    out, libraries = sys.argv[1], sys.argv[2:]
    machines = sorted(os.listdir(out))
    ours = {m: rows(f"{out}/{m}/ours") for m in machines}
    drives = {m: {r[0]: r[2] for r in ours[m] if r[0]} for m in machines}
    unmounted = sum(1 for m in machines for r in ours[m] if not r[0])
    total = sum(len(d) for d in drives.values())

    summary, detail = [], {m: [] for m in machines}
    for lib in libraries:
        exact = shown = noisy_machines = noise = 0
        said_removable = removable_shown = 0
        exact_with_root = 0
        for m in machines:
            listed = rows(f"{out}/{m}/{lib}")
            points = [r[0] for r in listed]
            mine = drives[m]
            extra = [p for p in points if p not in mine]
            hits = set(points) & set(mine)
            exact += set(points) == set(mine)
            shown += len(hits)
            noisy_machines += bool(extra)
            noise += len(extra)
            # GLib leaves the root to the file manager, which shows it as the computer.
            exact_with_root += (set(points) | ({"/"} & set(mine))) == set(mine)
            if lib == "sysinfo":
                for r in listed:
                    said_removable += r[2].startswith("removable")
                    removable_shown += r[0] in mine and mine[r[0]] == "DRIVE_REMOVABLE"
            detail[m].append(f"{'=' if set(points) == set(mine) else len(hits)} / +{len(extra)}")
        if lib == "sysinfo":
            gives = (f"removable or not only; said removable for {said_removable}, where"
                     f" {removable_shown} shown are removable drives")
        else:
            gives = TYPES[lib]
        if lib == "glib":
            root_note = (f"GLib never lists `/`; with `/` added where drive-report has it,"
                         f" it lists exactly the user's drives on {exact_with_root} machines.")
        summary.append(f"| {NAMES[lib]} | {exact} | {shown} | {noisy_machines} ({noise} mount{'' if noise == 1 else 's'}) | {gives} |")

    print(f"{len(machines)} machines, {total} drives with a mount point"
          f" (and {unmounted} drives without one, which no library can list).\n")
    print("| library call | machines where it lists exactly the user's drives"
          f" | drives it shows, of {total} | machines with mounts listed that are no drive"
          " | gives a drive type |")
    print("|---|---|---|---|---|")
    print("\n".join(summary))
    if "glib" in libraries:
        print(f"\n{root_note}")
    print("\nEach machine: drive-report's drives with a mount point; then for each library"
          " `=` where it lists exactly those, or how many of them it lists, and `+N` for the"
          " mounts it lists that are no drive.\n")
    print("| machine | drives | " + " | ".join(libraries) + " |")
    print("|---|---|" + "---|" * len(libraries))
    for m in machines:
        print(f"| {m} | {len(drives[m])} | " + " | ".join(detail[m]) + " |")


main()
