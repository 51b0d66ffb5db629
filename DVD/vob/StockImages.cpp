/*
 * Scans the image table in order; the first exact, case-sensitive match wins.
 */
#include "DVD/vob/StockImages.h"

#include <cstring>

const CStockImage* FindStockImage(const char* name) {
  for (int i = 0; i < kStockImageCount; ++i)
    if (std::strcmp(kStockImages[i].m_name, name) == 0) return &kStockImages[i];
  return nullptr;
}
