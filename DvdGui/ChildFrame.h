#pragma once
// A project window: the frame of one project view. The first project window opens maximised when
// the last one closed was (CF_M in "Settings", default 1).
#include "DvdGui/MDIChildWnd.h"

class CChildFrame : public CMDIChildWnd {
public:
  static constexpr const char* kMaximizedValue = "CF_M";

  CChildFrame();
  void ActivateFrame(ShowCommand show = ShowCommand::Default) override;
  void DestroyWindow() override;
};
