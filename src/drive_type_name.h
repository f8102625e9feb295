// Names of the drive types that the kernel's drive-type query returns.
#pragma once

#include <cstdint>

// The platform's constant name for a drive-type code, or "(Invalid)" for a code it does not
// define. The text is static and constant; the result is never null.
const char *DriveTypeName(std::uint32_t code);
