//! Prints the disks Rust's sysinfo offers a program: System's disks after refresh_disks_list(),
//! one a line as "MOUNT-POINT<TAB>FS-TYPE<TAB>KIND", where KIND is "removable" or "fixed" as
//! sysinfo's is_removable() says, and its disk type (HDD, SSD or unknown).
use std::io::Write;
use sysinfo::{DiskExt, System, SystemExt};

fn main() {
    let mut system = System::new();
    system.refresh_disks_list();
    let mut out = std::io::stdout().lock();
    for disk in system.disks() {
        let kind = if disk.is_removable() { "removable" } else { "fixed" };
        let _ = writeln!(
            out,
            "{}\t{}\t{} {:?}",
            disk.mount_point().display(),
            String::from_utf8_lossy(disk.file_system()),
            kind,
            disk.type_()
        );
    }
}
