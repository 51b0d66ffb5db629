/*
 * Holds the one skin number the skinned controls share, initially 2.
 */
#include "controls/SkinStyle.h"

int g_skinStyle = 2;
