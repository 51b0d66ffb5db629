// The time map of a title set (VTS_TMAPT): for each title PGC, the output sector of the VOBU that
// plays at every whole time unit of the PGC, so that a player can start a title at a given time.
// Built on every export after the title VOBs were written (or laid out, where an export of the
// modified files leaves them as the last export wrote them), from the output VOBU sectors and times
// the cell export left in the cells.
#include <algorithm>
#include <array>
#include <cstring>

#include "DVD/ifo/StreamAttributes.h"
#include "DVD/ifo/TimeMapRecords.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcList.h"
#include "DVD/tree/TitleList.h"
#include "DVD/vob/VobCell.h"
#include "Shared/MessageSink.h"
#include "Shared/ProgressSink.h"

namespace {

// The presentation times one cell covers in the map: its first VOBU's start and its last VOBU's end
// (90 kHz, the cell's own time scale), and where each output VOBU starts and ends.
class CellTimes {
public:
  explicit CellTimes(const CVobCell& cell)
      : m_cell(cell),
        m_start(cell.GetFirstPci().GetVobuStartPtm()),
        m_end(cell.GetLastPci().GetVobuEndPtm()),
        m_count(cell.GetOutputVobuSectors().GetCount()) {
    // A damaged last PCI that ends before the cell starts gives the cell no length, not a huge one.
    if (m_end < m_start) m_end = m_start;
    m_table = m_count > 0 && cell.GetOutputStartTimes().GetCount() == m_count &&
              cell.GetOutputEndTimes().GetCount() == m_count;
  }

  std::int64_t Start() const { return m_start; }
  std::int64_t End() const { return m_end; }
  std::int64_t Length() const { return m_end - m_start; }
  // VOBUs the cell was exported with; 0 for a cell that was not exported (no entry can point at it).
  std::uint32_t VobuCount() const { return m_count; }
  bool HasTable() const { return m_table; }
  std::uint32_t Sector(std::uint32_t v) const { return m_cell.GetOutputVobuSectors()[v]; }

  // [start, end) of VOBU v: from the table of exported VOBU times, else the cell's length shared
  // evenly among its VOBUs.
  std::int64_t VobuStart(std::uint32_t v) const {
    return m_table ? std::int64_t(m_cell.GetOutputStartTimes()[v]) : m_start + std::int64_t(v) * Step();
  }
  std::int64_t VobuEnd(std::uint32_t v) const {
    return m_table ? std::int64_t(m_cell.GetOutputEndTimes()[v]) : m_start + std::int64_t(v + 1) * Step();
  }

private:
  std::int64_t Step() const { return m_count ? Length() / m_count : 0; }

  const CVobCell& m_cell;
  std::int64_t m_start;
  std::int64_t m_end;
  std::uint32_t m_count;
  bool m_table = false;
};

// The cell a PGC block's time comes from: its first angle's.
const CVobCell* FirstCell(const CPgcBlock* block) { return block ? block->GetCell(0) : nullptr; }

// Advances the progress sink; true when the user asked to cancel.
bool AdvanceAndAskCancel(CProgressSink* progress, std::uint64_t amount) {
  if (!progress) return false;
  progress->Advance(amount);
  return progress->IsCancelled();
}

}  // namespace

// ---- Eligibility and plan --------------------------------------------------------------------------

bool CPgcList::IsOneSequentialPgcTitle(std::uint32_t titleIndex) const {
  CDynArray<std::uint16_t> pgcs;
  GetTitlePgcs(titleIndex, pgcs);
  if (pgcs.GetCount() != 1) return false;
  const CTitleList* titles = FindTitleListOf(GetDomainOwner());
  const CTitle* title = titles ? titles->GetTitle(titleIndex) : nullptr;
  if (!title) return false;
  for (std::uint32_t c = 0; c < title->GetChapterCount(); ++c)
    if (title->GetChapter(c).pgc != pgcs[0]) return false;
  return true;
}

CTimeMapPlan CPgc::GetTimeMapPlan() const {
  const CPgcList* list = GetList();
  if (!list || GetTitleNumber() == 0) return CTimeMapPlan();
  return GetTimeMapPlan(list->IsOneSequentialPgcTitle(GetTitleNumber() - 1u));
}

CTimeMapPlan CPgc::GetTimeMapPlan(bool oneSequentialPgcTitle) const {
  CTimeMapPlan plan;
  const CPgcList* list = GetList();
  if (GetDomain() != DOMAIN_TT || !list || GetTitleNumber() == 0 || !oneSequentialPgcTitle) return plan;
  if (PlaybackModeKind(m_fields.playbackMode) != PLAYBACK_SEQUENTIAL || HasInfiniteStill()) return plan;
  const CTimeCode time = GetPlaybackTime();
  if (time.IsUndefined()) return plan;
  const std::uint64_t ticks = time.ToPts();
  if (ticks < kPtsTicksPerSecond) return plan;
  const std::uint64_t seconds = ticks / kPtsTicksPerSecond;
  // A PGC of more than 2048 seconds takes a longer unit; the unit is a byte, so entries stop at the
  // last whole unit a byte allows (beyond 145 hours, longer than any time code says).
  const std::uint64_t unit = std::clamp<std::uint64_t>((seconds + kMaxTimeMapEntries - 1) / kMaxTimeMapEntries, 1, 255);
  plan.unit = static_cast<std::uint32_t>(unit);
  plan.entries = static_cast<std::uint32_t>(std::min<std::uint64_t>(seconds / unit, kMaxTimeMapEntries));
  plan.interval = unit * kPtsTicksPerSecond;
  return plan;
}

std::uint32_t CPgc::GetTimeMapSize(const CTimeMapPlan& plan) {
  return static_cast<std::uint32_t>(CTimeMapHeader::kSize + 4 * plan.entries);
}

std::uint32_t CPgc::GetTimeMapSize() const { return GetTimeMapSize(GetTimeMapPlan()); }

std::vector<CTimeMapPlan> CPgcList::GetTimeMapPlans() const {
  // Title numbers are 7 bits: how many PGCs play each title, and which one when it is one.
  constexpr std::uint32_t kTitleNumbers = 128;
  std::array<std::uint32_t, kTitleNumbers> players{};
  std::array<std::uint32_t, kTitleNumbers> player{};
  for (std::uint32_t i = 0; i < m_pgcs.GetCount(); ++i) {
    const std::uint32_t title = m_pgcs[i]->GetTitleNumber() % kTitleNumbers;
    ++players[title];
    player[title] = i;
  }
  const CTitleList* titles = FindTitleListOf(GetDomainOwner());
  std::array<bool, kTitleNumbers> alone{};
  for (std::uint32_t t = 1; t < kTitleNumbers; ++t) {
    const CTitle* title = titles ? titles->GetTitle(t - 1) : nullptr;
    if (players[t] != 1 || !title) continue;
    alone[t] = true;
    for (std::uint32_t c = 0; c < title->GetChapterCount() && alone[t]; ++c)
      alone[t] = title->GetChapter(c).pgc == player[t];
  }
  std::vector<CTimeMapPlan> plans;
  plans.reserve(m_pgcs.GetCount());
  for (const CPgc* pgc : m_pgcs) plans.push_back(pgc->GetTimeMapPlan(alone[pgc->GetTitleNumber() % kTitleNumbers]));
  return plans;
}

std::uint32_t CPgcList::GetTimeMapSize() const {
  std::uint32_t size = CTimeMapTableHeader::kSize;
  for (const CTimeMapPlan& plan : GetTimeMapPlans()) size += 4 + CPgc::GetTimeMapSize(plan);
  return size;
}

// ---- One map -----------------------------------------------------------------------------------------

bool CPgc::BuildTimeMap(CMessageSink& sink, std::uint8_t* out, std::size_t room, CProgressSink* progress) const {
  return BuildTimeMap(sink, out, room, progress, GetTimeMapPlan());
}

bool CPgc::BuildTimeMap(CMessageSink& sink, std::uint8_t* out, std::size_t room, CProgressSink* progress,
                        const CTimeMapPlan& plan) const {
  const std::size_t size = CTimeMapHeader::kSize + 4 * std::size_t(plan.entries);
  if (room < size) {
    sink.Error(FormatText("The time map needs %zu bytes, %zu are left.", size, room));
    return false;
  }
  if (AdvanceAndAskCancel(progress, 1)) {
    sink.Canceled();
    return false;
  }
  CTimeMapHeader header{};
  std::uint8_t* entries = out + CTimeMapHeader::kSize;
  std::uint32_t written = 0;
  if (plan.entries > 0) {
    header.SetTimeUnit(static_cast<std::uint8_t>(plan.unit));
    const std::int64_t interval = static_cast<std::int64_t>(plan.interval);
    std::int64_t target = interval;  // the PGC time of the next entry
    std::int64_t elapsed = 0;        // the PGC time at which the current block starts
    bool gap = false;
    auto setDiscontinuity = [&](std::uint32_t k) {
      PutBigEndian32(entries + 4 * k, GetBigEndian32(entries + 4 * k) | kTimeMapDiscontinuity);
    };
    const std::uint32_t blocks = m_blocks.GetCount();
    for (std::uint32_t b = 0; b < blocks && written < plan.entries; ++b) {
      const CVobCell* cell = FirstCell(m_blocks.GetBlock(b));
      if (!cell) continue;
      const CellTimes times(*cell);
      std::int64_t t = target - elapsed + times.Start();  // the target in the cell's time scale
      const std::uint32_t count = times.VobuCount();
      for (std::uint32_t v = 0; v < count && written < plan.entries; ++v) {
        // Every target before the VOBU's end goes to it: a VOBU longer than the unit (a still) gets
        // one entry per unit it plays, and a target that no VOBU covers (a gap in the times, or the
        // rest of a cell after its evenly shared VOBU lengths) goes to the VOBU that plays next,
        // rather than stopping the map there.
        while (t < times.VobuEnd(v) && written < plan.entries) {
          if (gap && written > 0) setDiscontinuity(written - 1);
          gap = false;
          const bool last = b + 1 == blocks && v + 1 == count;
          PutBigEndian32(entries + 4 * written, (times.Sector(v) & ~kTimeMapDiscontinuity) |
                                                    (last ? kTimeMapDiscontinuity : 0));
          ++written;
          if (AdvanceAndAskCancel(progress, 4)) {
            sink.Canceled();
            return false;
          }
          target += interval;
          t += interval;
        }
        if (times.HasTable() && (v + 1 == count || times.VobuStart(v + 1) != times.VobuEnd(v))) gap = true;
      }
      if (b + 1 < blocks) {
        if (const CVobCell* next = FirstCell(m_blocks.GetBlock(b + 1)))
          gap = gap || std::int64_t(next->GetFirstPci().GetVobuStartPtm()) != times.End();
      }
      elapsed += times.Length();
    }
    if (written > 0) setDiscontinuity(written - 1);
  }
  header.SetEntryCount(static_cast<std::uint16_t>(written));
  std::memcpy(out, header.m_bytes, CTimeMapHeader::kSize);
  AdvanceAndAskCancel(progress, 4 * std::uint64_t(plan.entries - written) + 1);
  return true;
}

// ---- The table -----------------------------------------------------------------------------------------

bool CPgcList::CreateTimeMap(CMessageSink& sink, std::uint8_t* out, std::size_t room, CProgressSink* progress) const {
  const std::uint32_t n = m_pgcs.GetCount();
  const std::vector<CTimeMapPlan> plans = GetTimeMapPlans();
  std::size_t size = CTimeMapTableHeader::kSize;
  for (const CTimeMapPlan& plan : plans) size += 4 + CPgc::GetTimeMapSize(plan);
  if (room < size) {
    sink.Error(FormatText("The time map table needs %zu bytes, %zu are left.", size, room));
    return false;
  }
  std::uint64_t total = 0, position = 0;
  std::string text;
  if (progress) {
    total = progress->GetTotal();
    position = progress->GetPosition();
    text = progress->GetText();
    progress->SetText("Creating time map ... ");
    std::uint64_t work = 0;
    for (const CTimeMapPlan& plan : plans) work += CPgc::GetTimeMapSize(plan);
    progress->Start(work);
    progress->Advance(0);
  }
  CTimeMapTableHeader header{};
  header.SetMapCount(static_cast<std::uint16_t>(n));
  std::size_t offset = CTimeMapTableHeader::kSize + 4 * std::size_t(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    PutBigEndian32(out + CTimeMapTableHeader::kSize + 4 * i, static_cast<std::uint32_t>(offset));
    if (!m_pgcs[i]->BuildTimeMap(sink, out + offset, room - offset, progress, plans[i])) return false;
    offset += CPgc::GetTimeMapSize(plans[i]);
  }
  header.SetEndAddress(static_cast<std::uint32_t>(offset - 1));
  std::memcpy(out, header.m_bytes, CTimeMapTableHeader::kSize);
  if (progress) {
    progress->Start(total);
    progress->SetPosition(position);
    progress->SetText(text);
  }
  return true;
}
