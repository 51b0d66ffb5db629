#pragma once
// The skin of the skinned controls, set by the main frame's interface theme: 0 Office 2000,
// 1 Office XP, 2 Office 2003 and Studio 2005.
extern int g_skinStyle;
