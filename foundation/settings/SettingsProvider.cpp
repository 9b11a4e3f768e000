/*
 * Saves and restores window records as raw memory images through the derived class's Write and
 * Read, so field order is the stored format.
 */
#include "foundation/settings/SettingsProvider.h"

int ISettingsProvider::WriteWindowPlacement(WindowPlacement& placement) {
    placement.length = sizeof(WindowPlacement);
    return Write("Window", &placement, sizeof(WindowPlacement));
}

int ISettingsProvider::WriteDisplaySettings(DisplaySettings& settings) {
    settings.placement.length = sizeof(WindowPlacement);
    return Write("Display Registry Settings", &settings, sizeof(DisplaySettings));
}

int ISettingsProvider::ReadWindowPlacement(WindowPlacement& placement) {
    // Set before the read, so a failed read still leaves 44 here.
    placement.length = sizeof(WindowPlacement);
    return Read("Window", &placement, sizeof(WindowPlacement));
}

int ISettingsProvider::ReadDisplaySettings(DisplaySettings& settings) {
    settings.placement.length = sizeof(WindowPlacement);
    // A stored value of only 44 bytes still gives 1, and the five values stay as passed in.
    return Read("Display Registry Settings", &settings, sizeof(DisplaySettings));
}
