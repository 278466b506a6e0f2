#include "engine/MainForm.h"
// Replaced by the settings file.
void TMainForm::ReadSettings() {}
void TMainForm::WriteSettings() {}
