/* Prints the mounts GLib offers a file manager: those of g_unix_mounts_get() for which
 * g_unix_mount_guess_should_display() is true, one a line as "MOUNT-POINT<TAB>FS-TYPE".
 * GLib gives no drive type. */
#include <gio/gunixmounts.h>
#include <stdio.h>

int main(void) {
  GList *mounts = g_unix_mounts_get(NULL);
  for (GList *item = mounts; item != NULL; item = item->next) {
    GUnixMountEntry *mount = item->data;
    if (g_unix_mount_guess_should_display(mount)) {
      printf("%s\t%s\n", g_unix_mount_get_mount_path(mount), g_unix_mount_get_fs_type(mount));
    }
  }
  g_list_free_full(mounts, (GDestroyNotify)g_unix_mount_free);
  return fflush(stdout) == 0 ? 0 : 1;
}
