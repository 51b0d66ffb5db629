// NAV pack records: byte-exact round trips over the test discs, field accessors checked against
// libdvdread's own NAV pack reader, and relocation of sector distances through hand-made sector maps.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

extern "C" {
#include <dvdread/nav_read.h>
#include <dvdread/nav_types.h>
}

#include "DVD/ifo/SectorMap.h"
#include "DVD/ifo/TimeCode.h"
#include "DVD/vob/NavPack.h"
#include "DVD/vob/NavRecords.h"
#include "Shared/ByteOrder.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

struct NavPackRef {
  std::string file;
  std::uint32_t sector;
  std::array<std::uint8_t, 2048> bytes;
};

std::vector<NavPackRef> CollectNavPacks() {
  std::vector<NavPackRef> packs;
  std::error_code ec;
  if (!fs::is_directory(testsupport::FixturesDir(), ec)) return packs;
  for (const auto& disc : fs::directory_iterator(testsupport::FixturesDir())) {
    fs::path videoTs = disc.path() / "VIDEO_TS";
    if (!fs::is_directory(videoTs, ec)) continue;
    for (const auto& file : fs::directory_iterator(videoTs)) {
      if (file.path().extension() != ".VOB") continue;
      auto bytes = testsupport::ReadFileBytes(file.path());
      for (std::size_t pos = 0; pos + 2048 <= bytes.size(); pos += 2048) {
        if (!navpack::IsNavPack(bytes.data() + pos)) continue;
        NavPackRef ref;
        ref.file = file.path().string();
        ref.sector = static_cast<std::uint32_t>(pos / 2048);
        std::memcpy(ref.bytes.data(), bytes.data() + pos, 2048);
        packs.push_back(ref);
      }
    }
  }
  return packs;
}

const std::vector<NavPackRef>& DiscNavPacks() {
  static const std::vector<NavPackRef> packs = CollectNavPacks();
  return packs;
}


// Every field of the PCI through our accessors equals what libdvdread decodes.
void ComparePciWithLibdvdread(const CPci& pci, const pci_t& ref) {
  EXPECT_EQ(pci.GetLbn(), ref.pci_gi.nv_pck_lbn);
  EXPECT_EQ(pci.GetCategory(), ref.pci_gi.vobu_cat);
  EXPECT_EQ(pci.GetVobuStartPtm(), ref.pci_gi.vobu_s_ptm);
  EXPECT_EQ(pci.GetVobuEndPtm(), ref.pci_gi.vobu_e_ptm);
  EXPECT_EQ(pci.GetSequenceEndPtm(), ref.pci_gi.vobu_se_e_ptm);
  CTimeCode t = pci.GetCellElapsedTime();
  EXPECT_EQ(t.GetBytes()[0], ref.pci_gi.e_eltm.hour);
  EXPECT_EQ(t.GetBytes()[3], ref.pci_gi.e_eltm.frame_u);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(pci.GetRawAngleAddress(i), ref.nsml_agli.nsml_agl_dsta[i]);

  const CHighlightInfo& hli = pci.GetHli();
  const hl_gi_t& gi = ref.hli.hl_gi;
  EXPECT_EQ(hli.GetStatus() & 3, gi.hli_ss & 3);
  EXPECT_EQ(hli.GetStartPtm(), gi.hli_s_ptm);
  EXPECT_EQ(hli.GetEndPtm(), gi.hli_e_ptm);
  EXPECT_EQ(hli.GetSelectEndPtm(), gi.btn_se_e_ptm);
  EXPECT_EQ(hli.GetGroupCount(), int(gi.btngr_ns));
  EXPECT_EQ(hli.GetGroupMode(0), gi.btngr1_dsp_ty);
  EXPECT_EQ(hli.GetGroupMode(1), gi.btngr2_dsp_ty);
  EXPECT_EQ(hli.GetGroupMode(2), gi.btngr3_dsp_ty);
  EXPECT_EQ(hli.GetButtonOffset(), gi.btn_ofn);
  EXPECT_EQ(hli.GetButtonCount(), gi.btn_ns);
  EXPECT_EQ(hli.GetNumericButtonCount(), gi.nsl_btn_ns);
  EXPECT_EQ(hli.GetForcedSelectButton(), gi.fosl_btnn);
  EXPECT_EQ(hli.GetForcedActionButton(), gi.foac_btnn);
  for (int s = 0; s < 3; ++s) {
    for (int m = 0; m < 2; ++m) EXPECT_EQ(GetBigEndian32(hli.GetColorTable() + 8 * s + 4 * m), ref.hli.btn_colit.btn_coli[s][m]);
  }
  for (int i = 0; i < 36; ++i) {
    const CButtonInfo& b = *hli.GetButtonEntry(i);
    const btni_t& r = ref.hli.btnit[i];
    EXPECT_EQ(b.GetColorScheme(), r.btn_coln) << "button entry " << i;
    EXPECT_EQ(b.GetStartX(), r.x_start);
    EXPECT_EQ(b.GetEndX(), r.x_end);
    EXPECT_EQ(b.GetStartY(), r.y_start);
    EXPECT_EQ(b.GetEndY(), r.y_end);
    EXPECT_EQ(b.IsAutoAction(), r.auto_action_mode != 0);
    EXPECT_EQ(b.GetLink(CButtonInfo::LINK_UP), r.up);
    EXPECT_EQ(b.GetLink(CButtonInfo::LINK_DOWN), r.down);
    EXPECT_EQ(b.GetLink(CButtonInfo::LINK_LEFT), r.left);
    EXPECT_EQ(b.GetLink(CButtonInfo::LINK_RIGHT), r.right);
    EXPECT_EQ(0, std::memcmp(b.GetCommandBytes(), r.cmd.bytes, 8));
  }
}

void CompareDsiWithLibdvdread(const CDsi& dsi, const dsi_t& ref) {
  EXPECT_EQ(dsi.GetScr(), ref.dsi_gi.nv_pck_scr);
  EXPECT_EQ(dsi.GetLbn(), ref.dsi_gi.nv_pck_lbn);
  EXPECT_EQ(dsi.GetVobuEnd(), ref.dsi_gi.vobu_ea);
  EXPECT_EQ(dsi.GetReferenceEnd(0), ref.dsi_gi.vobu_1stref_ea);
  EXPECT_EQ(dsi.GetReferenceEnd(1), ref.dsi_gi.vobu_2ndref_ea);
  EXPECT_EQ(dsi.GetReferenceEnd(2), ref.dsi_gi.vobu_3rdref_ea);
  EXPECT_EQ(dsi.GetVobId(), ref.dsi_gi.vobu_vob_idn);
  EXPECT_EQ(dsi.GetCellId(), ref.dsi_gi.vobu_c_idn);
  EXPECT_EQ(dsi.GetCellElapsedTime().GetBytes()[2], ref.dsi_gi.c_eltm.second);
  EXPECT_EQ(dsi.GetSeamlessCategory(), ref.sml_pbi.category);
  EXPECT_EQ(dsi.GetIlvuEnd(), ref.sml_pbi.ilvu_ea);
  EXPECT_EQ(dsi.GetNextIlvuStart(), ref.sml_pbi.ilvu_sa);
  EXPECT_EQ(dsi.GetNextIlvuSize(), ref.sml_pbi.size);
  EXPECT_EQ(dsi.GetVobStartPtm(), ref.sml_pbi.vob_v_s_s_ptm);
  EXPECT_EQ(dsi.GetVobEndPtm(), ref.sml_pbi.vob_v_e_e_ptm);
  for (int s = 0; s < 8; ++s) {
    EXPECT_EQ(dsi.GetAudioGap(s, 0), ref.sml_pbi.vob_a[s].stp_ptm1);
    EXPECT_EQ(dsi.GetAudioGap(s, 3), ref.sml_pbi.vob_a[s].gap_len2);
  }
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(dsi.GetSeamlessAngles().GetRawAddress(i), ref.sml_agli.data[i].address);
    EXPECT_EQ(dsi.GetSeamlessAngles().GetSize(i), ref.sml_agli.data[i].size);
  }
  const CVobuSearchInfo& sri = dsi.GetSearchInfo();
  EXPECT_EQ(sri.GetEntry(CVobuSearchInfo::kNextVideo), ref.vobu_sri.next_video);
  for (int i = 0; i < 19; ++i) {
    EXPECT_EQ(sri.GetEntry(CVobuSearchInfo::kForwardFirst + i), ref.vobu_sri.fwda[i]);
    EXPECT_EQ(sri.GetEntry(CVobuSearchInfo::kBackwardOne + i), ref.vobu_sri.bwda[i]);
  }
  EXPECT_EQ(sri.GetEntry(CVobuSearchInfo::kNextVobu), ref.vobu_sri.next_vobu);
  EXPECT_EQ(sri.GetEntry(CVobuSearchInfo::kPreviousVobu), ref.vobu_sri.prev_vobu);
  EXPECT_EQ(sri.GetEntry(CVobuSearchInfo::kPreviousVideo), ref.vobu_sri.prev_video);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(dsi.GetSyncInfo().GetRawAudioOffset(i), ref.synci.a_synca[i]);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(dsi.GetSyncInfo().GetRawSubpictureOffset(i), ref.synci.sp_synca[i]);
}

// Writes every field back through its setter from its getter: the bytes must not change, so no
// setter disturbs a neighbouring bit.
void RewriteEveryField(CPci& pci, CDsi& dsi) {
  pci.SetLbn(pci.GetLbn());
  pci.SetCategory(pci.GetCategory());
  pci.SetUopCtl(pci.GetUopCtl());
  pci.SetVobuStartPtm(pci.GetVobuStartPtm());
  pci.SetVobuEndPtm(pci.GetVobuEndPtm());
  pci.SetSequenceEndPtm(pci.GetSequenceEndPtm());
  pci.SetCellElapsedTime(pci.GetCellElapsedTime());
  for (int i = 0; i < 9; ++i) {
    if (pci.GetRawAngleAddress(i) != 0x80000000u) pci.SetAngleAddress(i, pci.GetAngleAddress(i));
  }
  CHighlightInfo& hli = pci.GetHli();
  hli.SetStatus(hli.GetStatus());
  hli.SetStartPtm(hli.GetStartPtm());
  hli.SetEndPtm(hli.GetEndPtm());
  hli.SetSelectEndPtm(hli.GetSelectEndPtm());
  hli.SetGroupCount(hli.GetGroupCount());
  for (int k = 0; k < 3; ++k) hli.SetGroupMode(k, hli.GetGroupMode(k));
  for (int i = 0; i < 36; ++i) {
    CButtonInfo& b = *hli.GetButtonEntry(i);
    b.SetStartX(b.GetStartX());
    b.SetEndX(b.GetEndX());
    b.SetStartY(b.GetStartY());
    b.SetEndY(b.GetEndY());
    b.SetColorScheme(b.GetColorScheme());
    if ((b.GetBytes()[3] & 0xC0) != 0x80 && (b.GetBytes()[3] & 0xC0) != 0xC0) b.SetAutoAction(b.IsAutoAction());
    for (int p = 0; p < 4; ++p) {
      if ((b.GetBytes()[6 + p] & 0xC0) == 0) b.SetLink(p, b.GetLink(p));
    }
    std::uint8_t cmd[8];
    std::memcpy(cmd, b.GetCommandBytes(), 8);
    b.SetCommandBytes(cmd);
  }
  for (int s = 0; s < 3; ++s) {
    std::uint8_t* e = hli.GetColorTable() + 8 * s;
    for (int t = 0; t < 4; ++t) {
      for (int m = 0; m < 2; ++m) {
        SetSchemeColor(e, t, m, GetSchemeColor(e, t, m));
        SetSchemeContrast(e, t, m, GetSchemeContrast(e, t, m));
      }
    }
  }

  dsi.SetScr(dsi.GetScr());
  dsi.SetLbn(dsi.GetLbn());
  dsi.SetVobuEnd(dsi.GetVobuEnd());
  for (int i = 0; i < 3; ++i) dsi.SetReferenceEnd(i, dsi.GetReferenceEnd(i));
  dsi.SetVobId(dsi.GetVobId());
  dsi.SetCellId(dsi.GetCellId());
  dsi.SetCellElapsedTime(dsi.GetCellElapsedTime());
  dsi.SetSeamlessCategory(dsi.GetSeamlessCategory());
  dsi.SetIlvuEnd(dsi.GetIlvuEnd());
  dsi.SetNextIlvuStart(dsi.GetNextIlvuStart());
  dsi.SetNextIlvuSize(dsi.GetNextIlvuSize());
  dsi.SetVobStartPtm(dsi.GetVobStartPtm());
  dsi.SetVobEndPtm(dsi.GetVobEndPtm());
  for (int s = 0; s < 8; ++s) {
    for (int f = 0; f < 4; ++f) dsi.SetAudioGap(s, f, dsi.GetAudioGap(s, f));
  }
  CSeamlessAngleInfo& angles = dsi.GetSeamlessAngles();
  for (int i = 0; i < 9; ++i) {
    if (angles.GetRawAddress(i) != 0x80000000u) angles.SetAddress(i, angles.GetAddress(i));
    angles.SetSize(i, angles.GetSize(i));
  }
  CVobuSearchInfo& sri = dsi.GetSearchInfo();
  for (int i = 0; i < 42; ++i) sri.SetEntry(i, sri.GetEntry(i));
  CSyncInfo& sync = dsi.GetSyncInfo();
  for (int i = 0; i < 8; ++i) {
    if (sync.GetRawAudioOffset(i) != 0x8000) sync.SetAudioOffset(i, sync.GetAudioOffset(i));
  }
  for (int i = 0; i < 32; ++i) {
    if (sync.GetRawSubpictureOffset(i) != 0x80000000u) sync.SetSubpictureOffset(i, sync.GetSubpictureOffset(i));
  }
}

}  // namespace

TEST(NavPackDiscs, EveryNavPackReadsAndWritesBackByteIdentical) {
  const auto& packs = DiscNavPacks();
  if (packs.empty()) GTEST_SKIP() << "no test discs under " << testsupport::FixturesDir();
  int menuPacks = 0;
  for (const auto& ref : packs) {
    SCOPED_TRACE(ref.file + " sector " + std::to_string(ref.sector));
    CPci pci;
    CDsi dsi;
    pci.ReadFromPack(ref.bytes.data());
    dsi.ReadFromPack(ref.bytes.data());

    std::array<std::uint8_t, 2048> out = ref.bytes;
    std::memset(out.data() + navpack::kPciOffset, 0xEE, CPci::kSize);
    std::memset(out.data() + navpack::kDsiOffset, 0xEE, CDsi::kSize);
    pci.WriteToPack(out.data());
    dsi.WriteToPack(out.data());
    ASSERT_EQ(out, ref.bytes);

    // Copies and field-by-field rewrites keep every byte.
    CPci pciCopy = pci;
    CDsi dsiCopy = dsi;
    RewriteEveryField(pciCopy, dsiCopy);
    ASSERT_EQ(0, std::memcmp(pciCopy.GetBytes(), pci.GetBytes(), CPci::kSize));
    ASSERT_EQ(0, std::memcmp(dsiCopy.GetBytes(), dsi.GetBytes(), CDsi::kSize));

    // Our accessors agree with an independent reader.
    pci_t refPci;
    dsi_t refDsi;
    std::array<std::uint8_t, 2048> scratch = ref.bytes;
    navRead_PCI(&refPci, scratch.data() + navpack::kPciOffset);
    navRead_DSI(&refDsi, scratch.data() + navpack::kDsiOffset);
    ComparePciWithLibdvdread(pci, refPci);
    CompareDsiWithLibdvdread(dsi, refDsi);
    if (pci.GetHli().GetButtonCount() > 0) ++menuPacks;

    // The NAV pack knows where it is: the PCI and DSI sector numbers agree.
    EXPECT_EQ(pci.GetLbn(), dsi.GetLbn());

    // With an empty map relocation changes nothing but the flags of used video entries.
    CSectorMap map;
    map.SeekTo(pci.GetLbn());
    CPci relocatedPci = pci;
    CDsi relocatedDsi = dsi;
    relocatedPci.RelocateAngles(map);
    relocatedDsi.Relocate(map);
    EXPECT_EQ(0, std::memcmp(relocatedPci.GetBytes(), pci.GetBytes(), CPci::kSize));
    CDsi expected = dsi;
    for (int i : {CVobuSearchInfo::kNextVideo, CVobuSearchInfo::kPreviousVideo}) {
      std::uint32_t v = expected.GetSearchInfo().GetEntry(i);
      if (IsSearchEntryUsed(v)) expected.GetSearchInfo().SetEntry(i, 0x80000000u | (v & 0x3FFFFFFFu));
    }
    EXPECT_EQ(0, std::memcmp(relocatedDsi.GetBytes(), expected.GetBytes(), CDsi::kSize));
  }
  // The menu discs carry button highlights; make sure the button fields were really exercised.
  EXPECT_GT(menuPacks, 0);
}

// The records a cell keeps of its first and last VOBU: the whole PCI and the DSI up to its search
// information, byte for byte; the rest of the DSI zero; a title VOBU's records far below 2 KB.
TEST(NavPackDiscs, CellRecordsKeepThePciAndTheDsiTablesTheModelReads) {
  const auto& packs = DiscNavPacks();
  if (packs.empty()) GTEST_SKIP() << "no test discs under " << testsupport::FixturesDir();
  constexpr std::size_t kDsiKept = 32 + CDsi::kSeamlessPlaybackSize + CSeamlessAngleInfo::kSize;
  const std::array<std::uint8_t, CDsi::kSize> zeros{};
  std::size_t largestTitleRecord = 0;
  for (const auto& ref : packs) {
    SCOPED_TRACE(ref.file + " sector " + std::to_string(ref.sector));
    CPci pci;
    CDsi dsi;
    pci.ReadFromPack(ref.bytes.data());
    dsi.ReadFromPack(ref.bytes.data());
    const std::shared_ptr<const CNavRecords> records = CNavRecords::Make(ref.bytes.data());
    ASSERT_EQ(0, std::memcmp(records->GetPci().GetBytes(), pci.GetBytes(), CPci::kSize));
    const CDsi kept = records->GetDsi();
    ASSERT_EQ(0, std::memcmp(kept.GetBytes(), dsi.GetBytes(), kDsiKept));
    ASSERT_EQ(0, std::memcmp(kept.GetBytes() + kDsiKept, zeros.data(), CDsi::kSize - kDsiKept));
    if (pci.GetHli().GetButtonCount() == 0)
      largestTitleRecord = std::max(largestTitleRecord, CNavRecords::StorageFor(ref.bytes.data()));
  }
  EXPECT_GT(largestTitleRecord, 0u);
  EXPECT_LE(largestTitleRecord, 300u);

  // Each part on its own: a pack with one byte set at the end of every part keeps just that part.
  const std::size_t ends[] = {navpack::kPciOffset + CPci::kSize - 1, navpack::kDsiOffset + kDsiKept - 1,
                              navpack::kPciOffset + 27, navpack::kPciOffset + 59, navpack::kDsiOffset + 31};
  for (std::size_t at : ends) {
    SCOPED_TRACE(at);
    std::array<std::uint8_t, 2048> nav{};
    nav[at] = 0x5A;
    const std::shared_ptr<const CNavRecords> records = CNavRecords::Make(nav.data());
    CPci pci;
    CDsi dsi;
    pci.ReadFromPack(nav.data());
    dsi.ReadFromPack(nav.data());
    EXPECT_EQ(0, std::memcmp(records->GetPci().GetBytes(), pci.GetBytes(), CPci::kSize));
    EXPECT_EQ(0, std::memcmp(records->GetDsi().GetBytes(), dsi.GetBytes(), CDsi::kSize));
    EXPECT_LT(CNavRecords::StorageFor(nav.data()), 200u);
  }
  // The recording code is a part of its own: general information without one keeps 28 bytes.
  std::array<std::uint8_t, 2048> noIsrc{};
  noIsrc[navpack::kPciOffset + 27] = 0x5A;
  EXPECT_EQ(CNavRecords::StorageFor(noIsrc.data()), 28u);
  // Past the kept tables the DSI is not held: a search entry alone leaves nothing to keep.
  std::array<std::uint8_t, 2048> search{};
  search[navpack::kDsiOffset + kDsiKept] = 0x80;
  EXPECT_EQ(CNavRecords::StorageFor(search.data()), 0u);
  EXPECT_EQ(CNavRecords::Make(search.data())->GetDsi().GetSearchInfo().GetEntry(0), 0u);

  // Records of a pool live on with every record handed out, past the pool itself.
  std::vector<std::shared_ptr<const CNavRecords>> kept;
  {
    CNavRecordPool pool;
    for (std::size_t i = 0; i < packs.size() && i < 200; ++i) kept.push_back(pool.Take(packs[i].bytes.data()));
  }
  for (std::size_t i = 0; i < kept.size(); ++i) {
    CPci pci;
    pci.ReadFromPack(packs[i].bytes.data());
    ASSERT_EQ(0, std::memcmp(kept[i]->GetPci().GetBytes(), pci.GetBytes(), CPci::kSize)) << i;
  }

  // Records of a cell's last VOBU keep the PCI alone, and say so.
  CNavRecordPool pool;
  for (std::size_t i = 0; i < packs.size() && i < 200; ++i) {
    const std::shared_ptr<const CNavRecords> whole = pool.Take(packs[i].bytes.data());
    const std::shared_ptr<const CNavRecords> pciOnly = pool.TakePci(packs[i].bytes.data());
    CPci pci;
    pci.ReadFromPack(packs[i].bytes.data());
    ASSERT_EQ(0, std::memcmp(pciOnly->GetPci().GetBytes(), pci.GetBytes(), CPci::kSize)) << i;
    ASSERT_EQ(0, std::memcmp(pciOnly->GetDsi().GetBytes(), zeros.data(), CDsi::kSize)) << i;
    EXPECT_TRUE(whole->HoldsDsi());
    EXPECT_FALSE(pciOnly->HoldsDsi());
  }
}

// Whether a NAV pack starts a new clock is kept with its records (the IFO writer asks it of every
// cell's first VOBU): a zero clock reference written with its marker bits, and not a low bit of the
// base or of the extension alone.
TEST(NavPack, RecordsKnowWhetherThePackStartsTheClock) {
  struct Case {
    const char* name;
    std::uint64_t clock;  // 27 MHz ticks
    bool starts;
  };
  const Case cases[] = {
      {"zero, with its marker bits", 0, true},
      {"extension 1", 1, false},
      {"base 1", 300, false},
      {"top bit of the base", (std::uint64_t(1) << 32) * 300, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::array<std::uint8_t, 2048> nav{};
    CPackClock(c.clock).WriteScr(nav.data() + 4);
    CNavRecordPool pool;
    EXPECT_EQ(CNavRecords::Make(nav.data())->StartsClock(), c.starts);
    EXPECT_EQ(pool.Take(nav.data())->StartsClock(), c.starts);
    EXPECT_EQ(pool.TakePci(nav.data())->StartsClock(), c.starts);
    // The mark takes no bytes and leaves the records as they were.
    EXPECT_EQ(CNavRecords::StorageFor(nav.data()), 0u);
    EXPECT_TRUE(pool.Take(nav.data())->HoldsDsi());
  }
}

// A VOB written without its audio and sub-picture packs: every search entry of every NAV pack,
// relocated through the map of the packs left out, must give the distance between the same two NAV
// packs in the output, and the VOBU and reference picture ends the last sector kept up to them.
TEST(NavPackDiscs, RelocatedSearchEntriesPointAtTheSameVobusInTheOutput) {
  std::error_code ec;
  if (!fs::is_directory(testsupport::FixturesDir(), ec)) GTEST_SKIP() << "no test discs";
  int checkedEntries = 0;
  int shortenedEntries = 0;
  for (const auto& disc : fs::directory_iterator(testsupport::FixturesDir())) {
    if (!fs::is_directory(disc.path() / "VIDEO_TS", ec)) continue;
    for (const auto& file : fs::directory_iterator(disc.path() / "VIDEO_TS")) {
      if (file.path().extension() != ".VOB") continue;
      SCOPED_TRACE(file.path().string());
      auto bytes = testsupport::ReadFileBytes(file.path());
      const std::uint32_t sectors = static_cast<std::uint32_t>(bytes.size() / 2048);
      // Output position of every source sector; kept: NAV packs and video packs.
      std::vector<std::int64_t> out(sectors);
      std::vector<bool> nav(sectors);
      CSectorMap map;
      std::int64_t written = 0;
      for (std::uint32_t s = 0; s < sectors; ++s) {
        const std::uint8_t* sector = bytes.data() + std::size_t(s) * 2048;
        nav[s] = navpack::IsNavPack(sector);
        out[s] = written;
        if (nav[s] || IsVideoPack(sector)) {
          ++written;
        } else {
          map.Append({s, s, 0});
        }
      }
      for (std::uint32_t p = 0; p < sectors; ++p) {
        if (!nav[p]) continue;
        CDsi dsi;
        dsi.ReadFromPack(bytes.data() + std::size_t(p) * 2048);
        CDsi relocated = dsi;
        map.SeekTo(p);
        relocated.Relocate(map);
        // End of the VOBU and of its reference pictures: the last output sector at or before the
        // source sector they name.
        for (int r = -1; r < 3; ++r) {
          std::uint32_t d = r < 0 ? dsi.GetVobuEnd() : dsi.GetReferenceEnd(r);
          if ((r >= 0 && d == 0) || std::int64_t(p) + d >= sectors) continue;
          std::uint32_t t = p + d;
          bool kept = nav[t] || IsVideoPack(bytes.data() + std::size_t(t) * 2048);
          std::int64_t expected = out[t] - out[p] - (kept ? 0 : 1);
          EXPECT_EQ(r < 0 ? relocated.GetVobuEnd() : relocated.GetReferenceEnd(r), expected)
              << "NAV pack " << p << " end " << r;
        }
        for (int i = 0; i < CVobuSearchInfo::kEntries; ++i) {
          std::uint32_t v = dsi.GetSearchInfo().GetEntry(i);
          if (!IsSearchEntryUsed(v)) continue;
          bool forward = i <= CVobuSearchInfo::kNextVobu;
          std::int64_t target = forward ? std::int64_t(p) + CVobuSearchInfo::Distance(v)
                                        : std::int64_t(p) - CVobuSearchInfo::Distance(v);
          if (target < 0 || target >= sectors || !nav[target]) continue;  // points outside this file
          std::int64_t expected = forward ? out[target] - out[p] : out[p] - out[target];
          EXPECT_EQ(CVobuSearchInfo::Distance(relocated.GetSearchInfo().GetEntry(i)), expected)
              << "NAV pack " << p << " entry " << i;
          ++checkedEntries;
          if (expected != CVobuSearchInfo::Distance(v)) ++shortenedEntries;
        }
      }
    }
  }
  if (checkedEntries == 0) GTEST_SKIP() << "no search entries inside the test discs' VOB files";
  EXPECT_GT(shortenedEntries, 0);  // the packs left out really moved the targets
}

TEST(NavPack, SubRecordsSitAtTheirOffsets) {
  CPci pci;
  CDsi dsi;
  auto offset = [](const void* part, const std::uint8_t* whole) { return static_cast<const std::uint8_t*>(part) - whole; };
  EXPECT_EQ(offset(&pci.GetHli(), pci.GetBytes()), 96);
  EXPECT_EQ(offset(pci.GetHli().GetButtonEntry(0), pci.GetBytes()), 96 + 46);
  EXPECT_EQ(offset(pci.GetHli().GetButtonEntry(35), pci.GetBytes()), 96 + 46 + 35 * 18);
  EXPECT_EQ(offset(&dsi.GetSeamlessAngles(), dsi.GetBytes()), 180);
  EXPECT_EQ(offset(&dsi.GetSearchInfo(), dsi.GetBytes()), 234);
  EXPECT_EQ(offset(&dsi.GetSyncInfo(), dsi.GetBytes()), 402);
  // A new record is all zero.
  for (std::size_t i = 0; i < CPci::kSize; ++i) ASSERT_EQ(pci.GetBytes()[i], 0);
  for (std::size_t i = 0; i < CDsi::kSize; ++i) ASSERT_EQ(dsi.GetBytes()[i], 0);
}

TEST(NavPack, VideoPackDetectionFollowsTheStuffingBytes) {
  std::uint8_t sector[2048] = {0, 0, 1, 0xBA};
  sector[13] = 0xF8 | 2;
  std::uint8_t start[] = {0, 0, 1, 0xE0};
  std::memcpy(sector + 16, start, 4);
  EXPECT_TRUE(IsVideoPack(sector));
  sector[13] = 0xF8;
  EXPECT_FALSE(IsVideoPack(sector));
  EXPECT_FALSE(navpack::IsNavPack(sector));
}

TEST(NavPack, PciAngleAddressesAreSignMagnitude) {
  CPci pci;
  pci.Clear();
  EXPECT_FALSE(pci.HasAngleLinks());
  std::uint8_t* angles = pci.GetBytes() + 60;
  const std::uint8_t back16[] = {0x80, 0x00, 0x00, 0x10};
  std::memcpy(angles + 8, back16, 4);
  EXPECT_EQ(pci.GetAngleAddress(2), -16);
  pci.SetAngleAddress(3, -16);
  EXPECT_EQ(0, std::memcmp(angles + 12, back16, 4));
  pci.SetAngleAddress(4, 300);
  EXPECT_EQ(pci.GetRawAngleAddress(4), 300u);
  EXPECT_TRUE(pci.HasAngleLinks());
  EXPECT_EQ(pci.GetFurthestAngleReference(), 300u);

  // Entries that are all 0x7FFFFFFF are "links" but no reference, and relocation leaves them alone.
  CPci markers;
  markers.Clear();
  for (int i = 0; i < 9; ++i) markers.SetRawAngleAddress(i, 0x7FFFFFFF);
  EXPECT_TRUE(markers.HasAngleLinks());
  EXPECT_EQ(markers.GetFurthestAngleReference(), 0u);
  CSectorMap map;
  map.Append({0, 9, 0});
  map.Append({100, 199, 0});
  map.SeekTo(50);
  CPci before = markers;
  markers.RelocateAngles(map);
  EXPECT_EQ(0, std::memcmp(before.GetBytes(), markers.GetBytes(), CPci::kSize));
}

TEST(NavPack, SyncOffsetsAreSignMagnitude) {
  CDsi dsi;
  dsi.Clear();
  CSyncInfo& sync = dsi.GetSyncInfo();
  sync.SetAudioOffset(0, -5);
  EXPECT_EQ(sync.GetRawAudioOffset(0), 0x8005);
  EXPECT_EQ(sync.GetAudioOffset(0), -5);
  sync.SetSubpictureOffset(1, -7);
  EXPECT_EQ(sync.GetRawSubpictureOffset(1), 0x80000007u);
  EXPECT_EQ(sync.GetSubpictureOffset(1), -7);
  sync.SetSubpictureOffset(2, 70000);
  EXPECT_EQ(sync.GetSubpictureOffset(2), 70000);
}

TEST(NavPack, SeamlessAngleCountAndUse) {
  CSeamlessAngleInfo angles;
  angles.Clear();
  EXPECT_EQ(angles.GetCount(), 0);
  EXPECT_FALSE(angles.IsUsed());
  angles.SetAddress(4, -20);
  angles.SetSize(4, 8);
  angles.SetAddress(1, 30);
  angles.SetSize(1, 12);
  EXPECT_EQ(angles.GetCount(), 5);
  EXPECT_TRUE(angles.IsUsed());
  // Furthest: forward entry's end (30 + 12); the backward entry ends at -12.
  EXPECT_EQ(angles.GetFurthestReference(), 42u);
  angles.SetRawAddress(6, 0x7FFFFFFF);
  angles.SetSize(6, 1000);
  EXPECT_EQ(angles.GetFurthestReference(), 42u);
}

TEST(NavPack, SearchEntriesUsedTestCutsAndEndOfCell) {
  // The "used" test looks at the low 30 bits only; 0 is in use.
  for (std::uint32_t unused : {0x3FFFFFFFu, 0xBFFFFFFFu, 0x7FFFFFFFu, 0xFFFFFFFFu}) EXPECT_FALSE(IsSearchEntryUsed(unused));
  for (std::uint32_t used : {0u, 0x80000000u, 0x3FFFFFFEu, 0xC0000001u}) EXPECT_TRUE(IsSearchEntryUsed(used));

  CVobuSearchInfo sri;
  for (int i = 0; i < 42; ++i) sri.SetEntry(i, 0x80000000u | std::uint32_t(100 + i));
  sri.SetEntry(CVobuSearchInfo::kForwardFirst, 0xBFFFFFFFu);
  sri.SetEntry(CVobuSearchInfo::kForwardFirst + 1, 0x7FFFFFFFu);
  // Entry 3 has distance 103: a limit of 103 keeps it; entry 4, one sector further, is cut.
  sri.CutForwardAt(103);
  EXPECT_EQ(sri.GetEntry(CVobuSearchInfo::kNextVideo), 0x80000000u | 100);
  EXPECT_EQ(sri.GetEntry(3), 0x80000000u | 103);
  EXPECT_EQ(sri.GetEntry(4), 0x3FFFFFFFu);
  EXPECT_EQ(sri.GetEntry(CVobuSearchInfo::kNextVobu), 0x3FFFFFFFu);
  EXPECT_EQ(sri.GetEntry(CVobuSearchInfo::kForwardFirst), 0xBFFFFFFFu);      // unused: untouched
  EXPECT_EQ(sri.GetEntry(CVobuSearchInfo::kForwardFirst + 1), 0x7FFFFFFFu);  // unused: untouched
  EXPECT_EQ(sri.GetEntry(CVobuSearchInfo::kPreviousVobu), 0x80000000u | 121);  // backward side untouched
  EXPECT_EQ(sri.GetFurthestForward(), 103u);
  sri.CutForwardAt(99);
  EXPECT_EQ(sri.GetEntry(CVobuSearchInfo::kNextVideo), 0xBFFFFFFFu);
  EXPECT_EQ(sri.GetFurthestForward(), 0u);

  sri.CutBackwardAt(121);
  EXPECT_EQ(sri.GetEntry(CVobuSearchInfo::kPreviousVobu), 0x80000000u | 121);
  EXPECT_EQ(sri.GetEntry(CVobuSearchInfo::kBackwardOne), 0x3FFFFFFFu);
  EXPECT_EQ(sri.GetEntry(CVobuSearchInfo::kPreviousVideo), 0xBFFFFFFFu);

  // End of cell: everything but the four immediate neighbours.
  CVobuSearchInfo eoc;
  for (int i = 0; i < 42; ++i) eoc.SetEntry(i, std::uint32_t(i + 1));
  eoc.SetEndOfCell();
  for (int i = 0; i < 42; ++i) {
    std::uint32_t expected = 0x3FFFFFFFu;
    if (i == CVobuSearchInfo::kNextVideo || i == CVobuSearchInfo::kPreviousVideo) expected = 0xBFFFFFFFu;
    if (i == CVobuSearchInfo::kForwardOne || i == CVobuSearchInfo::kNextVobu || i == CVobuSearchInfo::kPreviousVobu ||
        i == CVobuSearchInfo::kBackwardOne)
      expected = std::uint32_t(i + 1);
    EXPECT_EQ(eoc.GetEntry(i), expected) << "entry " << i;
  }
}

TEST(NavPack, DroppingStreamsClearsOnlyTheirEntries) {
  CDsi dsi;
  dsi.Clear();
  CSyncInfo& sync = dsi.GetSyncInfo();
  sync.SetRawAudioOffset(0, 0x3FFF);
  sync.SetRawAudioOffset(1, 0x3FFF);
  sync.SetRawAudioOffset(2, 25);
  sync.SetRawSubpictureOffset(0, 0x3FFFFFFF);
  sync.SetRawSubpictureOffset(1, 0x7FFFFFFF);
  sync.SetRawSubpictureOffset(2, 0x3FFFFFFF);
  sync.SetRawSubpictureOffset(31, 40);
  for (int f = 0; f < 4; ++f) {
    dsi.SetAudioGap(0, f, 1000 + f);
    dsi.SetAudioGap(1, f, 2000 + f);
  }
  dsi.DropAudioStreams(0x01);
  dsi.DropSubpictureStreams(0x80000003u);
  EXPECT_EQ(sync.GetRawAudioOffset(0), 0x3FFF);
  EXPECT_EQ(sync.GetRawAudioOffset(1), 0);
  EXPECT_EQ(sync.GetRawAudioOffset(2), 0);
  EXPECT_EQ(dsi.GetAudioGap(0, 3), 1003u);
  EXPECT_EQ(dsi.GetAudioGap(1, 0), 0u);
  EXPECT_EQ(dsi.GetAudioGap(1, 3), 0u);
  EXPECT_EQ(sync.GetRawSubpictureOffset(0), 0x3FFFFFFFu);
  EXPECT_EQ(sync.GetRawSubpictureOffset(1), 0x7FFFFFFFu);
  EXPECT_EQ(sync.GetRawSubpictureOffset(2), 0u);
  EXPECT_EQ(sync.GetRawSubpictureOffset(31), 40u);
}

// A sector map that removes sectors 20-29 and 100-109 and turns sector 150 into three sectors, with
// the NAV pack at source sector 60.
//   forward:  30 -> 30, 45 (inside 100-109) -> 39, 60 -> 50, 100 -> 92
//   backward: 20 -> 20, 35 (inside 20-29) -> 30, 50 -> 40
class RelocationTest : public ::testing::Test {
protected:
  void SetUp() override {
    map.Append({20, 29, 0});
    map.Append({100, 109, 0});
    map.Append({150, 150, 3});
    map.SeekTo(60);
  }
  CSectorMap map;
};

TEST_F(RelocationTest, MapTranslationsUsedBelow) {
  EXPECT_EQ(map.OldToNew(30), 30u);
  EXPECT_EQ(map.OldToNew(45), 39u);
  EXPECT_EQ(map.OldToNew(60), 50u);
  EXPECT_EQ(map.OldToNew(100), 92u);
  EXPECT_EQ(map.NewToOld(20), 20u);
  EXPECT_EQ(map.NewToOld(35), 30u);
  EXPECT_EQ(map.NewToOld(50), 40u);
}

TEST_F(RelocationTest, DsiDistancesTranslateFieldByField) {
  CDsi dsi;
  dsi.Clear();
  dsi.SetVobuEnd(45);
  dsi.SetReferenceEnd(0, 30);
  dsi.SetReferenceEnd(1, 0);  // stays 0
  dsi.SetReferenceEnd(2, 60);
  dsi.SetIlvuEnd(100);
  dsi.SetNextIlvuStart(40);  // next unit 40..110: new start 39, new end 102
  dsi.SetNextIlvuSize(70);
  CSeamlessAngleInfo& angles = dsi.GetSeamlessAngles();
  angles.SetAddress(0, 60);  // forward 60..110 -> 50..102
  angles.SetSize(0, 50);
  angles.SetAddress(1, -35);  // backward unit 25..35 -> starts 30 back, ends 25 back
  angles.SetSize(1, 10);
  angles.SetRawAddress(2, 0x7FFFFFFF);
  angles.SetSize(2, 77);
  CVobuSearchInfo& sri = dsi.GetSearchInfo();
  sri.SetEntry(CVobuSearchInfo::kNextVideo, 0x40000000u | 60);
  sri.SetEntry(CVobuSearchInfo::kForwardFirst, 0x3FFFFFFFu);
  sri.SetEntry(CVobuSearchInfo::kForwardFirst + 1, 0x80000000u | 100);
  sri.SetEntry(CVobuSearchInfo::kForwardOne, 0x40000000u | 30);
  sri.SetEntry(CVobuSearchInfo::kNextVobu, 45);
  sri.SetEntry(CVobuSearchInfo::kPreviousVobu, 0xC0000000u | 20);
  sri.SetEntry(CVobuSearchInfo::kBackwardOne, 0x40000000u | 35);
  sri.SetEntry(CVobuSearchInfo::kBackwardLast, 0xBFFFFFFFu);
  sri.SetEntry(CVobuSearchInfo::kPreviousVideo, 0x40000000u | 50);
  CSyncInfo& sync = dsi.GetSyncInfo();
  sync.SetAudioOffset(0, 60);
  sync.SetAudioOffset(1, -50);
  sync.SetRawAudioOffset(2, 0x3FFF);
  sync.SetAudioOffset(3, 45);  // into the removed 100..109: no pack to point at
  sync.SetAudioOffset(4, 90);  // at the sector written three times
  sync.SetSubpictureOffset(0, 100);
  sync.SetSubpictureOffset(1, -45);
  sync.SetRawSubpictureOffset(2, 0x3FFFFFFF);
  sync.SetRawSubpictureOffset(3, 0x7FFFFFFF);
  sync.SetSubpictureOffset(4, -35);  // into the removed 20..29

  EXPECT_EQ(dsi.GetFurthestReference(), 110u);  // the forward angle unit ends at 60 + 50

  dsi.Relocate(map);

  EXPECT_EQ(dsi.GetVobuEnd(), 39u);
  EXPECT_EQ(dsi.GetReferenceEnd(0), 30u);
  EXPECT_EQ(dsi.GetReferenceEnd(1), 0u);
  EXPECT_EQ(dsi.GetReferenceEnd(2), 50u);
  EXPECT_EQ(dsi.GetIlvuEnd(), 92u);
  EXPECT_EQ(dsi.GetNextIlvuStart(), 39u);
  EXPECT_EQ(dsi.GetNextIlvuSize(), 63u);
  EXPECT_EQ(angles.GetAddress(0), 50);
  EXPECT_EQ(angles.GetSize(0), 52u);
  EXPECT_EQ(angles.GetAddress(1), -30);
  EXPECT_EQ(angles.GetSize(1), 5u);  // a backward unit keeps a positive size
  EXPECT_EQ(angles.GetRawAddress(2), 0x7FFFFFFFu);
  EXPECT_EQ(angles.GetSize(2), 77u);
  EXPECT_EQ(sri.GetEntry(CVobuSearchInfo::kNextVideo), 0x80000000u | 50);  // bit 31 set, bit 30 clear
  EXPECT_EQ(sri.GetEntry(CVobuSearchInfo::kForwardFirst), 0x3FFFFFFFu);
  EXPECT_EQ(sri.GetEntry(CVobuSearchInfo::kForwardFirst + 1), 0x80000000u | 92);
  EXPECT_EQ(sri.GetEntry(CVobuSearchInfo::kForwardOne), 0x40000000u | 30);
  EXPECT_EQ(sri.GetEntry(CVobuSearchInfo::kNextVobu), 39u);
  EXPECT_EQ(sri.GetEntry(CVobuSearchInfo::kPreviousVobu), 0xC0000000u | 20);
  EXPECT_EQ(sri.GetEntry(CVobuSearchInfo::kBackwardOne), 0x40000000u | 30);
  EXPECT_EQ(sri.GetEntry(CVobuSearchInfo::kBackwardLast), 0xBFFFFFFFu);
  EXPECT_EQ(sri.GetEntry(CVobuSearchInfo::kPreviousVideo), 0x80000000u | 40);
  EXPECT_EQ(sync.GetAudioOffset(0), 50);
  EXPECT_EQ(sync.GetAudioOffset(1), -40);
  EXPECT_EQ(sync.GetRawAudioOffset(2), 0x3FFF);
  EXPECT_EQ(sync.GetRawAudioOffset(3), CSyncInfo::kAudioOffsetOutOfReach);
  EXPECT_EQ(sync.GetAudioOffset(4), 82);
  EXPECT_EQ(sync.GetSubpictureOffset(0), 92);
  EXPECT_EQ(sync.GetSubpictureOffset(1), -35);
  EXPECT_EQ(sync.GetRawSubpictureOffset(2), 0x3FFFFFFFu);
  EXPECT_EQ(sync.GetRawSubpictureOffset(3), 0x7FFFFFFFu);
  EXPECT_EQ(sync.GetRawSubpictureOffset(4), CSyncInfo::kSubpictureOffsetOutOfReach);
}

// A damaged NAV pack's distances that reach outside the material (here sectors 0-199; the NAV pack
// at 60) name no sector of the output: each stays as the source had it, a unit whose last sector
// lies outside keeps its size, and a reference picture or a sync offset there is none. An all-ones unit end
// stays all ones and is no forward reference for the writer to wait for.
TEST_F(RelocationTest, DistancesOutsideTheMaterialStayAsTheSourceHadThem) {
  map.SetMaterialSectors(200);
  CDsi dsi;
  dsi.Clear();
  dsi.SetVobuEnd(10);
  dsi.SetIlvuEnd(0xFFFFFFFFu);
  EXPECT_EQ(dsi.GetFurthestReference(), 10u);
  dsi.SetReferenceEnd(0, 150);
  dsi.SetNextIlvuStart(100);  // inside, its last sector 209 outside
  dsi.SetNextIlvuSize(50);
  CSeamlessAngleInfo& angles = dsi.GetSeamlessAngles();
  angles.SetAddress(0, 145);
  angles.SetSize(0, 5);
  angles.SetAddress(1, -61);
  angles.SetSize(1, 5);
  angles.SetAddress(2, 100);
  angles.SetSize(2, 50);
  CVobuSearchInfo& sri = dsi.GetSearchInfo();
  sri.SetEntry(CVobuSearchInfo::kNextVobu, 0x80000000u | 150);
  sri.SetEntry(CVobuSearchInfo::kPreviousVobu, 0xC0000000u | 70);
  CSyncInfo& sync = dsi.GetSyncInfo();
  sync.SetAudioOffset(0, 150);
  sync.SetSubpictureOffset(0, -70);
  CPci pci;
  pci.Clear();
  pci.SetAngleAddress(0, 150);
  pci.SetAngleAddress(1, -61);

  pci.RelocateAngles(map);
  dsi.Relocate(map);

  EXPECT_EQ(dsi.GetIlvuEnd(), 0xFFFFFFFFu);
  EXPECT_EQ(dsi.GetReferenceEnd(0), 0u);  // a reference picture outside is none
  EXPECT_EQ(dsi.GetNextIlvuStart(), 92u);
  EXPECT_EQ(dsi.GetNextIlvuSize(), 50u);
  EXPECT_EQ(angles.GetAddress(0), 145);
  EXPECT_EQ(angles.GetSize(0), 5u);
  EXPECT_EQ(angles.GetAddress(1), -61);
  EXPECT_EQ(angles.GetSize(1), 5u);
  EXPECT_EQ(angles.GetAddress(2), 92);
  EXPECT_EQ(angles.GetSize(2), 50u);
  EXPECT_EQ(sri.GetEntry(CVobuSearchInfo::kNextVobu), 0x80000000u | 150);
  EXPECT_EQ(sri.GetEntry(CVobuSearchInfo::kPreviousVobu), 0xC0000000u | 70);
  EXPECT_EQ(sync.GetRawAudioOffset(0), CSyncInfo::kAudioOffsetOutOfReach);
  EXPECT_EQ(sync.GetRawSubpictureOffset(0), CSyncInfo::kSubpictureOffsetOutOfReach);
  EXPECT_EQ(pci.GetAngleAddress(0), 150);
  EXPECT_EQ(pci.GetAngleAddress(1), -61);
}

TEST_F(RelocationTest, BackwardAngleUnitReachingPastThePack) {
  // A damaged entry: the unit starts 35 sectors back (inside the removed 20-29) and is 50 sectors
  // long, so it ends 15 sectors ahead. In the output it starts 30 back and holds 30 + 15 sectors.
  CSeamlessAngleInfo angles;
  angles.Clear();
  angles.SetAddress(0, -35);
  angles.SetSize(0, 50);
  angles.SetAddress(1, -35);  // ends exactly at the NAV pack
  angles.SetSize(1, 35);
  angles.Relocate(map);
  EXPECT_EQ(angles.GetAddress(0), -30);
  EXPECT_EQ(angles.GetSize(0), 45u);
  EXPECT_EQ(angles.GetAddress(1), -30);
  EXPECT_EQ(angles.GetSize(1), 30u);
}

TEST_F(RelocationTest, ZeroDistancesFollowTheirRules) {
  // Reference ends of 0 mean "none" and stay 0; vobu_ea is translated even when 0; a search entry of
  // 0 is in use and translated. A map that writes the NAV pack's own sector three times shows the
  // difference (OldToNew (0) is 2 there).
  CSectorMap atPack;
  atPack.Append({60, 60, 3});
  atPack.SeekTo(60);
  ASSERT_EQ(atPack.OldToNew(0), 2u);
  CDsi dsi;
  dsi.Clear();
  dsi.GetSearchInfo().SetEntry(CVobuSearchInfo::kNextVobu, 0);
  dsi.RelocateGeneral(atPack);
  EXPECT_EQ(dsi.GetVobuEnd(), atPack.OldToNew(0));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(dsi.GetReferenceEnd(i), 0u);
  dsi.GetSearchInfo().RelocateForward(atPack);
  EXPECT_EQ(dsi.GetSearchInfo().GetEntry(CVobuSearchInfo::kNextVobu), atPack.OldToNew(0) & 0x3FFFFFFFu);

  // With the ordinary map, 0 translates to 0.
  CDsi plain;
  plain.Clear();
  plain.Relocate(map);
  EXPECT_EQ(plain.GetVobuEnd(), 0u);
  EXPECT_EQ(plain.GetSearchInfo().GetEntry(CVobuSearchInfo::kNextVobu), 0u);
  EXPECT_EQ(plain.GetSearchInfo().GetEntry(CVobuSearchInfo::kNextVideo), 0x80000000u);
}

TEST_F(RelocationTest, PciAngleTableTranslates) {
  CPci pci;
  pci.Clear();
  pci.SetAngleAddress(0, 60);
  pci.SetAngleAddress(1, -50);
  pci.SetRawAngleAddress(2, 0x7FFFFFFF);
  EXPECT_EQ(pci.GetFurthestAngleReference(), 60u);
  pci.RelocateAngles(map);
  EXPECT_EQ(pci.GetAngleAddress(0), 50);
  EXPECT_EQ(pci.GetAngleAddress(1), -40);
  EXPECT_EQ(pci.GetRawAngleAddress(2), 0x7FFFFFFFu);
  EXPECT_EQ(pci.GetRawAngleAddress(3), 0u);
}

TEST(NavPack, FurthestReferenceTakesTheLargestForwardField) {
  CDsi dsi;
  dsi.Clear();
  dsi.SetVobuEnd(10);
  EXPECT_EQ(dsi.GetFurthestReference(), 10u);
  dsi.GetSearchInfo().SetEntry(CVobuSearchInfo::kForwardFirst, 0x80000000u | 500);
  dsi.GetSearchInfo().SetEntry(CVobuSearchInfo::kForwardFirst + 1, 0x3FFFFFFFu);
  EXPECT_EQ(dsi.GetFurthestReference(), 500u);
  dsi.GetSyncInfo().SetAudioOffset(0, 600);
  dsi.GetSyncInfo().SetAudioOffset(1, -900);  // backward: not counted
  EXPECT_EQ(dsi.GetFurthestReference(), 600u);
  dsi.GetSyncInfo().SetRawSubpictureOffset(0, 0x7FFFFFFF);  // none: not counted
  dsi.GetSyncInfo().SetSubpictureOffset(1, 700);
  EXPECT_EQ(dsi.GetFurthestReference(), 700u);
  dsi.GetSeamlessAngles().SetAddress(0, 650);
  dsi.GetSeamlessAngles().SetSize(0, 100);
  EXPECT_EQ(dsi.GetFurthestReference(), 750u);
  // Search entries beyond the backward side are not forward references.
  dsi.GetSearchInfo().SetEntry(CVobuSearchInfo::kPreviousVobu, 5000);
  EXPECT_EQ(dsi.GetFurthestReference(), 750u);
  // The interleaved unit's end and the next unit of the angle, each with its last sector.
  dsi.SetIlvuEnd(800);
  EXPECT_EQ(dsi.GetFurthestReference(), 801u);
  dsi.SetNextIlvuStart(790);
  dsi.SetNextIlvuSize(50);
  EXPECT_EQ(dsi.GetFurthestReference(), 840u);
  dsi.SetNextIlvuSize(0);  // a size unknown: the start is translated alone
  EXPECT_EQ(dsi.GetFurthestReference(), 801u);
  dsi.SetNextIlvuStart(0xFFFFFFFFu);  // the end of the interleaving: nothing to translate
  dsi.SetNextIlvuSize(0xFFFF);
  EXPECT_EQ(dsi.GetFurthestReference(), 801u);
}

TEST(RelocationEdges, UnitSizesCountTheirLastSectorAndEndMarksStay) {
  // A unit at +10 of 5 sectors, sectors 15-19 (the ones right after it) left out: it keeps 5.
  CSectorMap map;
  map.Append({15, 19, 0});
  map.SeekTo(0);
  struct Case {
    const char* what;
    std::uint32_t start;
    std::uint16_t size;
    std::uint32_t newStart;
    std::uint16_t newSize;
  } cases[] = {
      {"unit before a gap", 10, 5, 10, 5},
      {"unit over the gap", 10, 15, 10, 10},
      {"unit after the gap", 20, 5, 15, 5},
      {"end of interleaving", 0xFFFFFFFFu, 0xFFFF, 0xFFFFFFFFu, 0xFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CDsi dsi;
    dsi.Clear();
    dsi.SetNextIlvuStart(c.start);
    dsi.SetNextIlvuSize(c.size);
    dsi.RelocateSeamlessPlayback(map);
    EXPECT_EQ(dsi.GetNextIlvuStart(), c.newStart);
    EXPECT_EQ(dsi.GetNextIlvuSize(), c.newSize);
    if (c.start == 0xFFFFFFFFu) continue;
    CSeamlessAngleInfo angles;
    angles.Clear();
    angles.SetAddress(0, c.start);
    angles.SetSize(0, c.size);
    angles.Relocate(map);
    EXPECT_EQ(angles.GetAddress(0), std::int64_t(c.newStart));
    EXPECT_EQ(angles.GetSize(0), c.newSize);
  }
}
