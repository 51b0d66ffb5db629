#pragma once
// A project window: the frame of one project view. The first project window opens maximised when
// the last one closed was (CF_M in "Settings", default 1); a window that opens in its normal state
// takes the normal size of the last one closed (CF_W, CF_H) when that fits, else three quarters of the
// room.
#include "DvdGui/framework/MDIChildWnd.h"

class CChildFrame : public CMDIChildWnd {
public:
  static constexpr const char* kMaximizedValue = "CF_M";
  static constexpr const char* kWidthValue = "CF_W";
  static constexpr const char* kHeightValue = "CF_H";
  static constexpr int kSmallestUsableWidth = 320;
  static constexpr int kSmallestUsableHeight = 240;

  CChildFrame();
  void ActivateFrame(ShowCommand show = ShowCommand::Default) override;
  void DestroyWindow() override;

protected:
  std::optional<QSize> GetFirstNormalSize(const QSize& area) const override;
};
