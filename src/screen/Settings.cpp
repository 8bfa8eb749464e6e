/*
 * Holds the settings record and start directory that other code shares.
 */
#include "screen/Settings.h"

SettingsRecord Settings;
std::string StartDirectory;
