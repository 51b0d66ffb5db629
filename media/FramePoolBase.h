#pragma once
// Where a pooled frame goes back when its last reference is released.
class CImageBuffer;

class CFramePoolBase {
public:
  virtual ~CFramePoolBase() = default;
  // A free frame with one reference, waiting for one when none is free.
  virtual CImageBuffer* AcquireFrame() = 0;
  // Called by the frame's Release when its count reaches zero.
  virtual void ReturnFrame(CImageBuffer* frame) = 0;
};
