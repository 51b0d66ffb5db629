#pragma once
// One named player profile of the "Player Settings" dialog: the settings that seed the simulated
// player's system registers, and the name the user gave them.
#include <memory>
#include <string>
#include <vector>

#include "navplayer/PlayerSettings.h"

class CPlayerProfile {
public:
  CPlayerProfile() = default;
  CPlayerProfile(const CPlayerSettings& settings, std::string name) : m_settings(settings), m_name(std::move(name)) {}

  CPlayerSettings m_settings;
  std::string m_name;
};

// The profiles in list order; the array owns them.
using CPlayerProfileArray = std::vector<std::unique_ptr<CPlayerProfile>>;
