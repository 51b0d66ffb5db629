#pragma once
// Cells of the test discs built the way the import builds them: the IFO's cell address table and
// VOBU map of a domain, the domain's VOB data set, one CVobCell per (VOB id, cell id).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DVD/ifo/AddressTables.h"
#include "DVD/ifo/StreamAttributes.h"
#include "DVD/vob/NavPack.h"
#include "DVD/vob/VobCell.h"
#include "DVD/vob/VobData.h"
#include "Shared/MessageSink.h"
#include "tests/support/TestDiscs.h"
#include "tests/support/TestSupport.h"

namespace celltest {

struct Domain {
  CVobData* data = nullptr;
  std::vector<std::unique_ptr<CVobCell>> cells;
  CCellAddressList addresses;
  CVobuAddressList vobus;
};

// Opens the menus (menu = true) or titles of VMG (vts 0) or title set vts of a test disc (or of a copy
// of its VIDEO_TS folder). Cells are made over the data set from the IFO tables, nothing parsed yet.
inline bool OpenDomain(const std::string& disc, int vts, bool menu, Domain& domain,
                       const std::filesystem::path& copy = {}) {
  const auto d = testsupport::FindDomain(disc, vts, menu);
  if (!d) return false;
  const std::filesystem::path videoTs = copy.empty() ? d->videoTs : copy;
  CStreamSet streams;
  if (!testsupport::ReadTables(*d, videoTs, streams, domain.addresses, domain.vobus)) return false;
  CMessageSink sink;
  domain.data = CVobData::OpenTitleSet(sink, nullptr, videoTs.string() + "/", static_cast<std::uint8_t>(vts), menu,
                                       streams, domain.addresses, domain.vobus, true, nullptr, false);
  if (!domain.data) return false;
  for (const CCellAddress* a : domain.addresses) {
    CVobuAddressList pieceVobus;
    for (std::uint32_t s : domain.vobus)
      if (s >= a->m_firstSector && s <= a->m_lastSector) pieceVobus.Add(s);
    CVobCell* same = nullptr;
    for (auto& c : domain.cells)
      if (c->GetVobId() == a->m_vobId && c->GetCellId() == a->m_cellId) same = c.get();
    if (same)
      same->AddSegment(*a, pieceVobus);
    else
      domain.cells.push_back(std::make_unique<CVobCell>(domain.data, *a, pieceVobus, nullptr));
  }
  return true;
}

// A data set over an image in memory (its own temporary file).
inline CVobData* MemoryData(const std::vector<std::uint8_t>& image) {
  CMessageSink sink;
  return CVobData::CreateFromMemory(sink, image.size(), image.data());
}

// Expects ffprobe to count exactly one picture in the VOB file and ffmpeg to decode it without an
// error.
inline void ExpectOnePicture(const std::filesystem::path& path) {
  std::string frames;
  ASSERT_EQ(testsupport::RunCommand("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                    "stream=nb_read_frames -of csv=p=0 '" + path.string() + "'",
                                    &frames),
            0);
  EXPECT_EQ(std::stoi(frames), 1);
  EXPECT_EQ(testsupport::RunCommand("ffmpeg -v error -xerror -i '" + path.string() + "' -f null - 2>/dev/null"), 0);
}

// ---- Hand-made VOBUs -------------------------------------------------------------------------

// The first NAV pack and the first video pack of a real menu VOB serve as templates.
struct PackTemplates {
  std::vector<std::uint8_t> nav;
  std::vector<std::uint8_t> video;
};

inline bool LoadTemplates(PackTemplates& t) {
  auto path = testsupport::DiscDir("pal_menus") / "VTS_01_0.VOB";
  if (!std::filesystem::exists(path)) return false;
  auto bytes = testsupport::ReadFileBytes(path);
  for (std::size_t s = 0; s * 2048 < bytes.size(); ++s) {
    const std::uint8_t* p = bytes.data() + s * 2048;
    if (t.nav.empty() && navpack::IsNavPack(p)) t.nav.assign(p, p + 2048);
    if (t.video.empty() && IsVideoPack(p)) t.video.assign(p, p + 2048);
  }
  return !t.nav.empty() && !t.video.empty();
}

// One VOBU of the image: its start time and what its highlight says.
struct VobuSpec {
  std::uint32_t startPtm = 0;
  std::uint32_t endPtm = 0;
  std::uint8_t buttons = 0;     // btn_ns; 0 = no highlight
  std::uint16_t status = 0;     // hli_ss
  std::uint8_t firstX = 0;      // varies the first button's rectangle to tell highlights apart
  std::uint32_t hliStart = 0;
  std::uint32_t hliEnd = 0xFFFFFFFFu;
  std::uint32_t selectEnd = 0xFFFFFFFFu;
};

// An image of VOBUs of one NAV pack and `videoPacks` video packs each, VOB id 1, cell id 1.
inline std::vector<std::uint8_t> MakeImage(const PackTemplates& t, const std::vector<VobuSpec>& specs,
                                           std::uint32_t videoPacks = 1) {
  std::vector<std::uint8_t> image;
  std::uint32_t sector = 0;
  for (const VobuSpec& v : specs) {
    std::vector<std::uint8_t> nav = t.nav;
    CPci pci;
    pci.ReadFromPack(nav.data());
    CDsi dsi;
    dsi.ReadFromPack(nav.data());
    pci.SetLbn(sector);
    pci.SetVobuStartPtm(v.startPtm);
    pci.SetVobuEndPtm(v.endPtm);
    CHighlightInfo& h = pci.GetHli();
    h.Clear();
    if (v.buttons) {
      h.SetStatus(v.status);
      h.SetGroupCount(1);
      h.SetButtonCount(v.buttons);
      h.SetStartPtm(v.hliStart);
      h.SetEndPtm(v.hliEnd);
      h.SetSelectEndPtm(v.selectEnd);
      for (int b = 1; b <= v.buttons; ++b) {
        CButtonInfo* info = h.GetButtonInfo(0, b);
        info->SetStartX(static_cast<std::uint16_t>(v.firstX + 10 * b));
        info->SetEndX(static_cast<std::uint16_t>(v.firstX + 10 * b + 8));
        info->SetStartY(20);
        info->SetEndY(40);
        info->SetLink(CButtonInfo::LINK_RIGHT, b % v.buttons + 1);
      }
    }
    dsi.SetLbn(sector);
    dsi.SetVobuEnd(videoPacks);
    dsi.SetReferenceEnd(0, videoPacks);
    dsi.SetVobId(1);
    dsi.SetCellId(1);
    pci.WriteToPack(nav.data());
    dsi.WriteToPack(nav.data());
    image.insert(image.end(), nav.begin(), nav.end());
    for (std::uint32_t i = 0; i < videoPacks; ++i) image.insert(image.end(), t.video.begin(), t.video.end());
    sector += 1 + videoPacks;
  }
  return image;
}

// A cell over the whole image, one piece.
inline std::unique_ptr<CVobCell> WholeCell(CVobData* data, std::uint32_t vobuCount, std::uint32_t videoPacks = 1) {
  CCellAddress a;
  a.m_vobId = 1;
  a.m_cellId = 1;
  a.m_firstSector = 0;
  a.m_lastSector = vobuCount * (1 + videoPacks) - 1;
  CVobuAddressList vobus;
  for (std::uint32_t i = 0; i < vobuCount; ++i) vobus.Add(i * (1 + videoPacks));
  return std::make_unique<CVobCell>(data, a, vobus, nullptr);
}

}  // namespace celltest
