// The program's one preview player, in a file of its own: only a program that uses it starts its
// threads (and opens the sound output) before main.
#include "media/PreviewPlayer.h"

CPreviewPlayer g_previewPlayer;
