// Cell edits: cuts at VOBU boundaries and turning a cell into a still.
#include "DVD/vob/VobCell.h"

#include <memory>

namespace {

// Marks a button set time that is not set; both cuts pass it through unchanged instead of
// calculating with it.
constexpr std::int32_t kNone = -1;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Cuts

bool CVobCell::CanCutAt(int k) const { return k > 0 && static_cast<std::uint32_t>(k) < m_vobus.GetCount(); }

// Here k is the last VOBU kept, so the answer is that of CanCutAt(k + 1): with 10 VOBUs, 0 to 8
// are accepted.
bool CVobCell::CanCutAfter(int k) const { return k >= 0 && static_cast<std::uint32_t>(k) + 1 < m_vobus.GetCount(); }

// Stricter than CanCutAt: VOBU k must also be able to start a cell as far as its highlight goes.
// The low two status bits are 0 for no highlight and 1 for a new one; 2 and 3 carry on the
// highlight of an earlier VOBU, which the cut would take away.
bool CVobCell::CanSplitAt(int k) const {
  if (!CanCutAt(k)) return false;
  if (m_buttonSets.GetCount() == 1 && m_buttonSets[0]->GetButtonCount() == 0) return true;
  int status = ReadPci(k).GetHli().GetStatus() & 3;
  return status == 0 || status == 1;
}

namespace {
// After a cut the output lists start again as copies of the source lists; the next export rebuilds them.
template <typename T>
void KeepFirst(CDynArray<T>& list, std::uint32_t n) {
  if (list.GetCount() > n) list.SetSize(static_cast<std::int32_t>(n));
}
// A list shorter than k is emptied, so RemoveAt is not asked for more items than there are.
template <typename T>
void DropFirst(CDynArray<T>& list, std::uint32_t k) {
  if (list.GetCount() >= k) list.RemoveAt(0, k);
  else list.RemoveAll();
}
}  // namespace

// Keeps VOBUs 0 to n - 1; an n outside 1 to count - 1 changes nothing. The button sets are handled
// first, because their times are worked out from the PCIs of VOBUs that the cut then removes.
void CVobCell::KeepFirstVobus(int n) {
  const std::uint32_t count = m_vobus.GetCount();
  if (n <= 0 || static_cast<std::uint32_t>(n) >= count) return;
  const std::uint32_t un = static_cast<std::uint32_t>(n);
  // The last sector kept, just before the first dropped VOBU.
  const std::uint32_t d = m_vobus[un] - 1;

  if (m_thumbnail >= un) m_thumbnail = 0;

  int idx = FindButtonSet(n);
  if (idx >= 0) {
    CButtonSet* set = m_buttonSets[static_cast<std::uint32_t>(idx)];
    // A set that begins before the cut is shortened and stays as the last one; a set that begins
    // at the cut goes together with the later ones.
    if (set->GetFirstVobu() < n) {
      const std::uint32_t w = ReadPci(set->GetFirstVobu()).GetVobuStartPtm();
      const std::uint32_t oldDuration = ReadPci(set->GetFirstVobu() + set->GetVobuCount() - 1).GetVobuEndPtm() - w;
      const std::uint32_t newDuration = ReadPci(n - 1).GetVobuEndPtm() - w;
      const std::uint32_t r = oldDuration - newDuration;
      // Times count from the start of the set. With an old duration of 900 and a new one of 600,
      // 500 stays, 700 becomes 600, and 1000, which lay 100 past the old end, becomes 700.
      auto shorten = [&](std::int32_t v) -> std::int32_t {
        if (v == kNone) return v;
        std::uint32_t u = static_cast<std::uint32_t>(v);
        if (u <= newDuration) return v;
        return static_cast<std::int32_t>(u > oldDuration ? u - r : newDuration);
      };
      std::int32_t e = shorten(set->GetHighlightEnd());
      std::int32_t se = shorten(set->GetSelectEnd());
      std::int32_t s = shorten(set->GetHighlightStart());
      // Compared before the setters run, as afterwards the old times are gone.
      if (e != set->GetHighlightEnd() || se != set->GetSelectEnd() || s != set->GetHighlightStart()) set->SetModified();
      set->SetHighlightEnd(e);
      set->SetSelectEnd(se);
      set->SetHighlightStart(s);
      set->SetVobuCount(n - set->GetFirstVobu());
      m_buttonSets.SetSize(static_cast<std::uint32_t>(idx) + 1);
    } else {
      m_buttonSets.SetSize(static_cast<std::uint32_t>(idx));
    }
  }

  m_vobus.SetSize(n);

  std::uint64_t removed = 0;
  for (std::uint32_t i = 0; i < m_segments.GetCount(); ++i) {
    CSectorPair& seg = m_segments[i];
    // Pieces that end by sector d stay whole. For 100-199 and 300-399, d = 349 shortens the second
    // and removes 50 sectors; d = 299 drops the second whole and removes 100.
    if (seg.last <= d) continue;
    std::uint32_t from = i;
    if (d >= seg.first) {
      removed += seg.last - d;
      seg.last = d;
      from = i + 1;
    }
    for (std::uint32_t j = from; j < m_segments.GetCount(); ++j)
      removed += std::uint64_t(m_segments[j].last) - m_segments[j].first + 1;
    m_segments.SetSize(static_cast<std::int32_t>(from));
    break;
  }
  // Added to, not set, so that repeated cuts sum up.
  m_cutEnd += static_cast<std::uint32_t>(removed);
  m_last.reset();

  m_outVobus = m_vobus;
  m_outSegments = m_segments;
  KeepFirst(m_outStartTimes, un);
  KeepFirst(m_outEndTimes, un);
  SetModified();
}

// VOBU k becomes VOBU 0. Only CanCutAt is tested here; a caller that cares about the highlight
// asks CanSplitAt first, as ReplaceWithStill does.
void CVobCell::DropVobusBefore(int k) {
  if (!CanCutAt(k)) return;
  const std::uint32_t uk = static_cast<std::uint32_t>(k);
  const std::uint32_t e = m_vobus[uk];

  int idx = FindButtonSet(k);
  if (idx >= 0) {
    CButtonSet* set = m_buttonSets[static_cast<std::uint32_t>(idx)];
    // The time by which the start of the set moves. With g = 300 an end of 900 becomes 600, and a
    // start of 200, now before the cell, becomes 0.
    const std::uint32_t g = ReadPci(k).GetVobuStartPtm() - ReadPci(set->GetFirstVobu()).GetVobuStartPtm();
    auto shift = [&](std::int32_t v) -> std::int32_t {
      if (v == kNone) return v;
      return g < static_cast<std::uint32_t>(v) ? static_cast<std::int32_t>(static_cast<std::uint32_t>(v) - g) : 0;
    };
    set->SetHighlightEnd(shift(set->GetHighlightEnd()));
    set->SetSelectEnd(shift(set->GetSelectEnd()));
    set->SetHighlightStart(shift(set->GetHighlightStart()));
    // Uses the old first VOBU, so it must run before SetFirstVobu: first 4, count 10 and k = 6
    // leave 8.
    set->SetVobuCount(set->GetFirstVobu() + set->GetVobuCount() - k);
    set->SetFirstVobu(k);
    set->SetModified();
    for (int i = 0; i < idx; ++i) m_buttonSets.RemoveAt(0);
  }
  // The remaining sets are renumbered to the new VOBU 0; the set cut above, just placed at k,
  // lands on 0.
  for (CButtonSet* set : m_buttonSets) set->SetFirstVobu(set->GetFirstVobu() - k);

  m_vobus.RemoveAt(0, uk);

  std::uint64_t removed = 0;
  // For pieces 100-199 and 300-399 with e = 350, the first goes whole and the second becomes
  // 350-399, which makes 150 sectors removed.
  while (!m_segments.IsEmpty() && m_segments[0].last < e) {
    removed += std::uint64_t(m_segments[0].last) - m_segments[0].first + 1;
    m_segments.RemoveAt(0);
  }
  if (!m_segments.IsEmpty() && m_segments[0].first < e) {
    removed += e - m_segments[0].first;
    m_segments[0].first = e;
  }
  m_cutStart += static_cast<std::uint32_t>(removed);
  m_thumbnail = m_thumbnail > uk ? static_cast<std::uint16_t>(m_thumbnail - uk) : 0;
  m_first.reset();

  m_outVobus = m_vobus;
  m_outSegments = m_segments;
  DropFirst(m_outStartTimes, uk);
  DropFirst(m_outEndTimes, uk);
  SetModified();
}

// ---------------------------------------------------------------------------------------------
// Stills

bool CVobCell::MakeStill() {
  if (m_still) return false;
  int vobu = 0;
  int best = FindLargestButtonSet();
  if (best >= 0) {
    const CButtonSet* set = m_buttonSets[static_cast<std::uint32_t>(best)];
    // The middle VOBU of the largest set: first 4 and count 10 give 9. Without a button set VOBU 0
    // is used.
    vobu = set->GetFirstVobu() + set->GetVobuCount() / 2;
  }
  return ReplaceWithStill(*this, vobu);
}

bool CVobCell::ReplaceWithStill(const CVobCell& source, int vobu) {
  if (m_stock) return false;
  if (GetFirstPci().GetCellElapsedTime().IsPal() != source.GetFirstPci().GetCellElapsedTime().IsPal()) return false;

  // Built before anything changes: MakeStill passes this very cell as the source, and a picture
  // without packs must leave the cell as it was.
  auto still = std::make_unique<CStillFrameSource>(source, vobu);
  if (still->GetPicturePacks() == 0) return false;
  ReleaseStill();
  m_still = std::move(still);
  m_thumbnail = 0;

  if (m_buttonSets.GetCount() > 1) {
    int best = FindLargestButtonSet();
    CButtonSet* keep = m_buttonSets[static_cast<std::uint32_t>(best)];
    // Remembered because the set is moved to VOBU 0 below, while the search for a cut still needs
    // the old start.
    const int first = keep->GetFirstVobu();
    KeepFirstVobus(first + keep->GetVobuCount());
    // Only the set with the most buttons stays, over every VOBU.
    m_buttonSets.SetSize(static_cast<std::uint32_t>(best) + 1);
    for (int i = 0; i < best; ++i) m_buttonSets.RemoveAt(0);
    keep->SetFirstVobu(0);
    keep->SetVobuCount(static_cast<std::int32_t>(m_vobus.GetCount()));
    keep->SetModified();
    if (first > 0) {
      // Goes back from the old start of the set to the nearest VOBU that can begin a cell. If
      // there is none, the leading VOBUs stay.
      for (int k = first; k >= 1; --k) {
        if (CanSplitAt(k)) {
          DropVobusBefore(k);
          break;
        }
      }
    }
    const int last = static_cast<int>(m_vobus.GetCount()) - 1;
    // Measured after both cuts, so the highlight spans the cell as it now is and replaces the
    // times the cuts worked out.
    const std::uint32_t length = ReadPci(last).GetVobuEndPtm() - ReadPci(0).GetVobuStartPtm();
    keep->SetHighlightStart(0);
    keep->SetHighlightEnd(static_cast<std::int32_t>(length));
    keep->SetSelectEnd(static_cast<std::int32_t>(length));
  }
  SetModified();
  return true;
}
