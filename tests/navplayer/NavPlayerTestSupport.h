#pragma once
// Small discs made in memory for the navigation player's tests: First Play, a VMG menu unit "en" and
// one title set whose PGCs play blank stock cells, with the commands a test writes into them.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "DVD/commands/NavCommand.h"
#include "DVD/tree/Dvd.h"
#include "DVD/tree/LanguageUnit.h"
#include "DVD/tree/LanguageUnitList.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcBlock.h"
#include "DVD/tree/PgcList.h"
#include "DVD/tree/Title.h"
#include "DVD/tree/TitleList.h"
#include "DVD/tree/Vmg.h"
#include "DVD/tree/VmgTitles.h"
#include "DVD/tree/Vts.h"
#include "DVD/vob/VobData.h"
#include "navplayer/NavPlayerState.h"
#include "tests/DVD/NavCommandTestSupport.h"

namespace navtest {

class Disc {
public:
  Disc() {
    EXPECT_TRUE(CVobData::CreateStockMaterial());
    services.random = &random;
    services.ask = [this](const std::string& question) {
      questions.push_back(question);
      return answer;
    };
  }

  CDvd& Dvd() { return *m_dvd; }
  CVts& Vts() { return *m_dvd->GetVts(0); }
  CPgc& FirstPlay() {
    if (!m_dvd->GetVmg().GetFirstPlayPgc()) m_dvd->GetVmg().AddFirstPlayPgc();
    return *m_dvd->GetVmg().GetFirstPlayPgc();
  }
  // A title PGC of title `title` (from 1) with that many programs of one blank cell each.
  CPgc& AddTitlePgc(int programs, std::uint8_t title = 1) {
    CPgcList& list = Vts().GetPgcs();
    CPgc& pgc = *list.GetPgc(list.Add(std::make_unique<CPgc>(0, &list)));
    pgc.SetCategory(title);
    for (int p = 0; p < programs; ++p) pgc.AddProgram();
    return pgc;
  }
  // Title `title` (from 1) of the title set with one chapter per program of the PGC at index pgc, and
  // its VMG title.
  void AddTitle(std::uint16_t pgc) {
    CTitleList& titles = Vts().GetTitles();
    const std::uint32_t t = titles.AddTitle(CChapter{pgc, 0});
    CPgc& entry = *Vts().GetPgcs().GetPgc(pgc);
    entry.SetCategory(static_cast<std::uint8_t>(kPgcEntryBit | (t + 1)));
    for (std::uint32_t p = 1; p < entry.GetProgramCount(); ++p)
      titles.GetTitle(t)->AddChapter(CChapter{pgc, static_cast<std::uint16_t>(p)});
    m_dvd->GetVmg().GetVmgTitles().AddEntry(CVmgTitleEntry{0, static_cast<std::uint8_t>(t)});
  }
  // A menu PGC of the given type in the VMG's (vts false) or the title set's unit "en".
  CPgc& AddMenu(bool vts, std::uint8_t type, int programs = 1) {
    CLanguageUnitList& units = vts ? Vts().GetLanguageUnits() : m_dvd->GetVmg().GetLanguageUnits();
    CLanguageUnit* unit = units.GetCount() ? units.GetUnit(0) : units.AddLanguageUnit();
    unit->SetLanguageCode('e' << 8 | 'n');
    CPgc& pgc = *unit->GetPgc(unit->Add(std::make_unique<CPgc>(1, unit)));
    unit->SetMenuType(&pgc, type);
    for (int p = 0; p < programs; ++p) pgc.AddProgram();
    return pgc;
  }

  std::unique_ptr<CNavPlayerState> Start() {
    return std::make_unique<CNavPlayerState>(*m_dvd, settings, services);
  }

  CPlayerSettings settings;
  CNavRandom random{1};
  CNavPlayerServices services;
  bool answer = false;
  std::vector<std::string> questions;

private:
  std::unique_ptr<CDvd> m_dvd = std::make_unique<CDvd>();
};

inline bool HasNote(const CNavPlayerState& state, const std::string& note) {
  return std::find(state.notes.begin(), state.notes.end(), note) != state.notes.end();
}

// The notes from the first one that equals `from` on.
inline std::vector<std::string> NotesFrom(const CNavPlayerState& state, const std::string& from) {
  auto it = std::find(state.notes.begin(), state.notes.end(), from);
  return std::vector<std::string>(it, state.notes.end());
}

inline std::string Joined(const std::vector<std::string>& notes) {
  std::string text;
  for (const std::string& n : notes) text += n + "\n";
  return text;
}

}  // namespace navtest
