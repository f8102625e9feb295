// Prints the volumes Qt offers a program: QStorageInfo::mountedVolumes() that are valid and
// ready, one a line as "ROOT-PATH<TAB>FS-TYPE". Qt gives no drive type.
#include <QStorageInfo>
#include <cstdio>

int main() {
  for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
    if (volume.isValid() && volume.isReady()) {
      std::printf("%s\t%s\n", volume.rootPath().toLocal8Bit().constData(),
                  volume.fileSystemType().constData());
    }
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
