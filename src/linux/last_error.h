// The layer's side of the kernel's last-error convention.
#pragma once

// Sets the last error to the Windows error code that stands for an errno value.
void SetLastErrorFromErrno(int error);
