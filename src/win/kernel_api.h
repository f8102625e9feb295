// The kernel services the report uses, as Windows itself declares them.
#pragma once

#include <windows.h>
