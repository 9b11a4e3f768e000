#pragma once
// The handler of each device word. A word whose device handler is not built
// yet builds the minimal handler, whose work step reports no data.

#include "driver/core/DriverMain.h"
#include "driver/core/DrvFreeBase.h"

std::unique_ptr<CDrvFreeBase> CreateDeviceHandler(const DriverCommandLine& line);
