/*
 * Puts the register file into its switch-on state and compares two register files, counter-mode
 * flags included.
 */
#include "navplayer/PlayerRegisters.h"

#include <algorithm>
#include <iterator>

void CPlayerRegisters::Reset() {
  std::fill(std::begin(gprm), std::end(gprm), 0);
  std::fill(std::begin(counterMode), std::end(counterMode), 0);
  std::fill(std::begin(sprm), std::end(sprm), 0);
  // The zero fill has to come first: these lines overwrite the registers that start otherwise.
  sprm[SPRM_MENU_LANGUAGE] = 0xFFFF;
  sprm[SPRM_AUDIO] = 15;
  sprm[SPRM_SUBPICTURE] = 62;
  sprm[SPRM_ANGLE] = 1;
  sprm[SPRM_VMG_TITLE] = 1;
  sprm[SPRM_VTS_TITLE] = 1;
  sprm[SPRM_CHAPTER] = 1;
  // 1 times 1024: button 1 is highlighted.
  sprm[SPRM_HIGHLIGHTED_BUTTON] = kButtonUnit;
  sprm[SPRM_AUDIO_LANGUAGE] = 0xFFFF;
  sprm[SPRM_SUBPICTURE_LANGUAGE] = 0xFFFF;
}

bool CPlayerRegisters::Equals(const CPlayerRegisters& other) const {
  return std::equal(std::begin(gprm), std::end(gprm), std::begin(other.gprm)) &&
         std::equal(std::begin(counterMode), std::end(counterMode), std::begin(other.counterMode)) &&
         std::equal(std::begin(sprm), std::end(sprm), std::begin(other.sprm));
}
