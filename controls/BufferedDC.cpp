#include "controls/BufferedDC.h"

#include "controls/BufferedWnd.h"

CBufferedDC::CBufferedDC(CBufferedWnd* wnd, int which) {
  QPixmap& bitmap = wnd->GetBitmap(which);
  if (!bitmap.isNull()) {
    begin(&bitmap);
    setFont(wnd->GetFont());
    setBrush(Qt::white);  // the brush a fresh drawing context starts with
  }
}
