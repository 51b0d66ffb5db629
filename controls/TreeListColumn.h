#pragma once
// One column of a tree-list control: format word, width limits, caption, header image and the choice
// list of its combo-box editor. The format word is turned into text formats for the cells and the
// caption here, so the header and the control read alignment from one place.
#include <cstdint>
#include <string>

// Column format bits.
enum : std::uint32_t {
  TLCF_CAPTIONLEFT = 0x1,
  TLCF_CAPTIONRIGHT = 0x2,
  TLCF_CAPTIONCENTER = 0x4,
  TLCF_CAPTIONTOP = 0x10,
  TLCF_CAPTIONBOTTOM = 0x20,
  TLCF_CAPTIONVCENTER = 0x40,
  TLCF_CELLELLIPSIS = 0x80,
  TLCF_CELLLEFT = 0x100,
  TLCF_CELLRIGHT = 0x200,
  TLCF_CELLCENTER = 0x400,
  TLCF_CELLTOP = 0x1000,
  TLCF_CELLBOTTOM = 0x2000,
  TLCF_CELLVCENTER = 0x4000,
  TLCF_CAPTIONELLIPSIS = 0x8000,
  TLCF_IMAGELEFT = 0x10000,
  TLCF_IMAGERIGHT = 0x20000,
  TLCF_IMAGECENTER = 0x40000,
  TLCF_SHOWCAPTION = 0x100000,
  TLCF_EDITABLE = 0x200000,
  TLCF_SHOWIMAGE = 0x400000,
  TLCF_EDITMARK1 = 0x1000000,
  TLCF_EDITMARK2 = 0x2000000,
  TLCF_HIDDEN = 0x10000000,
  TLCF_FIXEDWIDTH = 0x20000000,
};

class CTreeListColumn {
public:
  CTreeListColumn() = default;
  virtual ~CTreeListColumn() = default;

  std::uint32_t GetTextFormat() const;     // the cells' text format
  std::uint32_t GetCaptionFormat() const;  // the caption's text format
  std::uint32_t TestFormat(std::uint32_t mask) const { return m_format & mask; }

  // Negative limits become 0; the width is raised to the minimum, a non-zero maximum is raised to the
  // minimum when below it and lowers the width.
  void SetWidths(int width, int minimum, int maximum);
  int GetWidth() const { return m_width; }
  int GetMinWidth() const { return m_minWidth; }
  int GetMaxWidth() const { return m_maxWidth; }
  const std::string& GetCaption() const { return m_caption; }
  const std::string& GetChoices() const { return m_choices; }  // separated by "|"
  int GetEditorKind() const { return m_editorKind; }           // 0 static, 1 edit box, 2 combo box
  int GetImage() const { return m_image; }
  std::uint32_t GetFormat() const { return m_format; }

  // Divider drags: the width follows start width + position - start position within the limits.
  void BeginResize(int position);
  int TrackResize(int position);
  int EndResize(int position);

private:
  friend class CTreeListCtrl;
  std::uint32_t m_format = 0x104144;
  std::int32_t m_editorKind = 0;
  std::int32_t m_minWidth = 0;
  std::int32_t m_maxWidth = 0;
  std::int32_t m_width = 30;
  std::string m_caption;
  std::int32_t m_image = -1;
  std::string m_choices;
  std::int32_t m_resizeStartWidth = 0;
  std::int32_t m_resizeStartPosition = 0;
};
