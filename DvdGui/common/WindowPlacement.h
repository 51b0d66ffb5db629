#pragma once
// A window's place between runs: its normal rectangle (left, top, right, bottom), its show state and
// flags, kept as "%d,%d,%d,%d,%d,%d" in the profile section "Wnds".
#include <string>

class QWidget;

inline constexpr const char* kWindowPlacementSection = "Wnds";

void SaveWindowPlacement(const QWidget* window, const std::string& entry);
// False (and the window unchanged) when nothing usable is stored.
bool RestoreWindowPlacement(QWidget* window, const std::string& entry);
