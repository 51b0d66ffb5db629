#pragma once
// The places a project view has shown, per revision of its document: each list starts with the
// view's starting place and grows as destinations are opened; the history pane lists the current
// revision's entries and jumps between them.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What the project view restores for back and forward and for a new window (filled by the panes).
struct CProjectViewState {};

struct CViewLocation {
  CProjectViewState state;
  std::string label;
};

class CViewLocationList {
public:
  // The label of the entry every list starts with (never shown).
  static constexpr const char* kStartLabel = "aa";

  CViewLocationList();

  std::uint32_t GetCount() const { return static_cast<std::uint32_t>(m_entries.size()); }
  const CViewLocation& GetAt(std::uint32_t i) const { return *m_entries[i]; }
  void Add(const CViewLocation& location);

  std::uint32_t current = 0;

private:
  std::vector<std::unique_ptr<CViewLocation>> m_entries;
};

class CViewLocationHistory {
public:
  // The list of revision i, made (with the lists before it) when it does not exist yet.
  CViewLocationList& GetLocationList(std::uint32_t revision);
  std::uint32_t GetCount() const { return static_cast<std::uint32_t>(m_lists.size()); }

private:
  std::vector<std::unique_ptr<CViewLocationList>> m_lists;
};
