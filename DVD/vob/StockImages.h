#pragma once
// The stock VOB images the program carries (resources/stock, compiled into the model library as
// generated/StockImageData.cpp), and the look-up by name in StockImages.cpp.
#include <cstddef>

struct CStockImage {
  const char* m_name;  // file name without extension: "Empty_Pal", "Merge_2_Ntsc", ...
  const unsigned char* m_data;
  std::size_t m_size;
};

extern const CStockImage kStockImages[];
extern const int kStockImageCount;

// The image of that name, null when there is none.
const CStockImage* FindStockImage(const char* name);
