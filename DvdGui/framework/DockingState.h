#pragma once
// Saved docking layouts: each layout profile keeps its bar state in the settings group
// "Docking/Profiles/<profile>". Layouts of another version are deleted at start-up.
#include <string>

inline constexpr const char* kDockingProfilesKey = "Docking\\Profiles\\";
// The main frame's bars.
inline constexpr const char* kMainFrameProfile = "QuillmoorPro";
// The node details pane's two dock frames.
inline constexpr const char* kNodePaneProfiles[] = {"CFRMPRGR0", "CFRMPRGR1"};

// Deletes the saved docking state of the profile with everything below it; true also when there
// was none.
bool DeleteProfUisState(const std::string& profile);

// The node details pane's saved layouts: deleted by Reset layout, and at start-up when CF_RVER in
// "Settings" (default 1) is not 2, which is then written.
void ResetNodePaneLayouts();
void CheckNodePaneLayoutVersion();
