// The program's one preview player, in a file of its own: made when the program first asks for it.
#include "media/PreviewPlayer.h"

CPreviewPlayer& GetPreviewPlayer() {
  static CPreviewPlayer player;
  return player;
}
