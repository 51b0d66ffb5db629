// Cell edits: cuts at VOBU boundaries and turning a cell into a still.
#include "DVD/vob/VobCell.h"

#include <memory>

namespace {

constexpr std::int32_t kNone = -1;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Cuts

bool CVobCell::CanCutAt(int k) const { return k > 0 && static_cast<std::uint32_t>(k) < m_vobus.GetCount(); }

bool CVobCell::CanCutAfter(int k) const { return k >= 0 && static_cast<std::uint32_t>(k) + 1 < m_vobus.GetCount(); }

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
template <typename T>
void DropFirst(CDynArray<T>& list, std::uint32_t k) {
  if (list.GetCount() >= k) list.RemoveAt(0, k);
  else list.RemoveAll();
}
}  // namespace

// A cut after VOBU n - 1. The button set the cut falls in ends with the last kept VOBU; the sets
// after it go. The set's times (from its first VOBU's start) follow its shorter duration: a time
// within what is kept stays, a time in the part cut off moves to the new end, a time beyond the old
// end (a highlight that outlasts the set) moves earlier by the time cut off. The sectors after the
// last kept VOBU leave the segments and count as cut from the end.
void CVobCell::KeepFirstVobus(int n) {
  const std::uint32_t count = m_vobus.GetCount();
  if (n <= 0 || static_cast<std::uint32_t>(n) >= count) return;
  const std::uint32_t kept = static_cast<std::uint32_t>(n);
  const std::uint32_t lastKeptSector = m_vobus[kept] - 1;

  if (m_thumbnail >= kept) m_thumbnail = 0;

  const int cutSet = FindButtonSet(n);
  if (cutSet >= 0) {
    CButtonSet* set = m_buttonSets[static_cast<std::uint32_t>(cutSet)];
    if (set->GetFirstVobu() < n) {
      const std::uint32_t setStart = ReadPci(set->GetFirstVobu()).GetVobuStartPtm();
      const std::uint32_t oldDuration =
          ReadPci(set->GetFirstVobu() + set->GetVobuCount() - 1).GetVobuEndPtm() - setStart;
      const std::uint32_t newDuration = ReadPci(n - 1).GetVobuEndPtm() - setStart;
      const std::uint32_t timeCut = oldDuration - newDuration;
      auto shorten = [&](std::int32_t time) -> std::int32_t {
        if (time == kNone) return time;
        const std::uint32_t t = static_cast<std::uint32_t>(time);
        if (t <= newDuration) return time;
        return static_cast<std::int32_t>(t > oldDuration ? t - timeCut : newDuration);
      };
      const std::int32_t highlightEnd = shorten(set->GetHighlightEnd());
      const std::int32_t selectEnd = shorten(set->GetSelectEnd());
      const std::int32_t highlightStart = shorten(set->GetHighlightStart());
      if (highlightEnd != set->GetHighlightEnd() || selectEnd != set->GetSelectEnd() ||
          highlightStart != set->GetHighlightStart())
        set->SetModified();
      set->SetHighlightEnd(highlightEnd);
      set->SetSelectEnd(selectEnd);
      set->SetHighlightStart(highlightStart);
      set->SetVobuCount(n - set->GetFirstVobu());
      m_buttonSets.SetSize(static_cast<std::uint32_t>(cutSet) + 1);
    } else {
      m_buttonSets.SetSize(static_cast<std::uint32_t>(cutSet));
    }
  }

  m_vobus.SetSize(n);

  // The first segment that reaches past the last kept sector ends there; the segments after it go.
  std::uint64_t sectorsCut = 0;
  for (std::uint32_t i = 0; i < m_segments.GetCount(); ++i) {
    CSectorPair& segment = m_segments[i];
    if (segment.last <= lastKeptSector) continue;
    std::uint32_t firstGone = i;
    if (lastKeptSector >= segment.first) {
      sectorsCut += segment.last - lastKeptSector;
      segment.last = lastKeptSector;
      firstGone = i + 1;
    }
    for (std::uint32_t j = firstGone; j < m_segments.GetCount(); ++j)
      sectorsCut += std::uint64_t(m_segments[j].last) - m_segments[j].first + 1;
    m_segments.SetSize(static_cast<std::int32_t>(firstGone));
    break;
  }
  m_cutEnd += static_cast<std::uint32_t>(sectorsCut);
  m_last.reset();

  if (m_output) {
    m_output->vobus = m_vobus;
    m_output->segments = m_segments;
    KeepFirst(m_output->startTimes, kept);
    KeepFirst(m_output->endTimes, kept);
  }
  SetModified();
}

// A cut before VOBU k. The button set the cut falls in begins with the new first VOBU; the sets
// before it go, and every set counts its VOBUs from the new first one. The set's times move earlier
// by the time cut from its start; a time within the part cut off becomes 0. The sectors before the
// new first VOBU leave the segments and count as cut from the start.
void CVobCell::DropVobusBefore(int k) {
  if (!CanCutAt(k)) return;
  const std::uint32_t dropped = static_cast<std::uint32_t>(k);
  const std::uint32_t firstKeptSector = m_vobus[dropped];

  const int cutSet = FindButtonSet(k);
  if (cutSet >= 0) {
    CButtonSet* set = m_buttonSets[static_cast<std::uint32_t>(cutSet)];
    const std::uint32_t timeCut = ReadPci(k).GetVobuStartPtm() - ReadPci(set->GetFirstVobu()).GetVobuStartPtm();
    auto shift = [&](std::int32_t time) -> std::int32_t {
      if (time == kNone) return time;
      const std::uint32_t t = static_cast<std::uint32_t>(time);
      return timeCut < t ? static_cast<std::int32_t>(t - timeCut) : 0;
    };
    set->SetHighlightEnd(shift(set->GetHighlightEnd()));
    set->SetSelectEnd(shift(set->GetSelectEnd()));
    set->SetHighlightStart(shift(set->GetHighlightStart()));
    set->SetVobuCount(set->GetFirstVobu() + set->GetVobuCount() - k);
    set->SetFirstVobu(k);
    set->SetModified();
    for (int i = 0; i < cutSet; ++i) m_buttonSets.RemoveAt(0);
  }
  for (CButtonSet* set : m_buttonSets) set->SetFirstVobu(set->GetFirstVobu() - k);

  m_vobus.RemoveAt(0, dropped);

  // The segments wholly before the first kept sector go; the one it lies in starts there.
  std::uint64_t sectorsCut = 0;
  while (!m_segments.IsEmpty() && m_segments[0].last < firstKeptSector) {
    sectorsCut += std::uint64_t(m_segments[0].last) - m_segments[0].first + 1;
    m_segments.RemoveAt(0);
  }
  if (!m_segments.IsEmpty() && m_segments[0].first < firstKeptSector) {
    sectorsCut += firstKeptSector - m_segments[0].first;
    m_segments[0].first = firstKeptSector;
  }
  m_cutStart += static_cast<std::uint32_t>(sectorsCut);
  m_thumbnail = m_thumbnail > dropped ? static_cast<std::uint16_t>(m_thumbnail - dropped) : 0;
  m_first.reset();

  if (m_output) {
    m_output->vobus = m_vobus;
    m_output->segments = m_segments;
    DropFirst(m_output->startTimes, dropped);
    DropFirst(m_output->endTimes, dropped);
  }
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
    vobu = set->GetFirstVobu() + set->GetVobuCount() / 2;
  }
  return ReplaceWithStill(*this, vobu);
}

bool CVobCell::ReplaceWithStill(const CVobCell& source, int vobu) {
  if (m_stock) return false;
  if (GetFirstPci().GetCellElapsedTime().IsPal() != source.GetFirstPci().GetCellElapsedTime().IsPal()) return false;

  auto still = std::make_unique<CStillFrameSource>(source, vobu);
  if (still->GetPicturePacks() == 0) return false;
  ReleaseStill();
  m_still = std::move(still);
  m_thumbnail = 0;

  if (IsCutByStill()) {
    int best = FindLargestButtonSet();
    CButtonSet* keep = m_buttonSets[static_cast<std::uint32_t>(best)];
    const int first = keep->GetFirstVobu();
    KeepFirstVobus(first + keep->GetVobuCount());
    // Only the set with the most buttons stays, over every VOBU.
    m_buttonSets.SetSize(static_cast<std::uint32_t>(best) + 1);
    for (int i = 0; i < best; ++i) m_buttonSets.RemoveAt(0);
    keep->SetFirstVobu(0);
    keep->SetVobuCount(static_cast<std::int32_t>(m_vobus.GetCount()));
    keep->SetModified();
    if (first > 0) {
      for (int k = first; k >= 1; --k) {
        if (CanSplitAt(k)) {
          DropVobusBefore(k);
          break;
        }
      }
    }
    const int last = static_cast<int>(m_vobus.GetCount()) - 1;
    const std::uint32_t length = ReadPci(last).GetVobuEndPtm() - ReadPci(0).GetVobuStartPtm();
    keep->SetHighlightStart(0);
    keep->SetHighlightEnd(static_cast<std::int32_t>(length));
    keep->SetSelectEnd(static_cast<std::int32_t>(length));
  }
  SetModified();
  return true;
}
