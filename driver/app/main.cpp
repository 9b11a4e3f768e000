/*
 * Runs DriverMain with CreateDeviceHandler as factory; its result becomes the exit code.
 */
#include "driver/app/DeviceHandlers.h"
#include "driver/core/DriverMain.h"

int main(int argc, char** argv) { return DriverMain(argc, argv, CreateDeviceHandler); }
