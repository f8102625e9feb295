// The layer's side of the kernel's last-error convention.
#pragma once

#include "kernel_api.h"

// The layer's one failure that is no kernel error: the mount table is not a regular file.
// Negative, as every failure the layer returns, and past every kernel error number.
constexpr int kTableNotRegularFile = -0x10000;
constexpr const char *kTableNotRegularFileText = "The mount table is not a regular file";

// The last error when the mount table is not a regular file (ERROR_BAD_FILE_TYPE).
constexpr DWORD kErrorTableNotRegularFile = 222;

// Sets the last error to the Windows error code that stands for a failure of the layer: a
// kernel error number, negated, or kTableNotRegularFile. The entry points call it once, with
// the value the call that failed returned.
void SetLastErrorOf(int error);
