#pragma once
// The handler of each device word. Until the device handlers are built, every
// word builds the minimal handler, whose work step reports no data; the real
// handlers replace them here, and main stays as it is.

#include "driver/core/DriverMain.h"
#include "driver/core/DrvFreeBase.h"

std::unique_ptr<CDrvFreeBase> CreateDeviceHandler(const DriverCommandLine& line);
