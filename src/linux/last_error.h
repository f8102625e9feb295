// The layer's side of the kernel's last-error convention.
#pragma once

#include "kernel_api.h"

// Sets the last error to the Windows error code that stands for an errno value.
void SetLastErrorFromErrno(int error);

// The last error when the mount table is not a regular file (ERROR_BAD_FILE_TYPE).
constexpr DWORD kErrorTableNotRegularFile = 222;
