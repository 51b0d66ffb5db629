/*
 * Deletes saved docking layouts by profile, and drops those of the node pane when the stored
 * layout number differs from the built-in one.
 */
#include "DvdGui/framework/DockingState.h"

#include "DvdGui/framework/RegistryKey.h"
#include "platform/qt/Profile.h"

namespace {
constexpr int kNodePaneLayoutVersion = 2;
}  // namespace

bool DeleteProfUisState(const std::string& profile) {
  if (profile.empty()) return true;  // never the whole docking state
  CRegistryKey key(0);
  if (key.Open(kDockingProfilesKey + profile)) key.DeleteKey();
  key.Close();
  return true;
}

void ResetNodePaneLayouts() {
  for (const char* profile : kNodePaneProfiles) DeleteProfUisState(profile);
}

void CheckNodePaneLayoutVersion() {
  if (platform::GetProfileInt("Settings", "CF_RVER", 1) == kNodePaneLayoutVersion) return;
  // Deletion comes before the new number is written, so a run that ends in between deletes again
  // at the next check.
  ResetNodePaneLayouts();
  platform::WriteProfileInt("Settings", "CF_RVER", kNodePaneLayoutVersion);
}
