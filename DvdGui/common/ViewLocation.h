#pragma once
// The places a project view has shown, per revision of its document. List i belongs to revision i;
// every list starts with one entry labelled "aa" (never shown) and grows as destinations are opened
// or edits begin; `current` is the entry the view shows. The history pane lists the current
// revision's entries and jumps between them.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DvdGui/common/ProjectViewState.h"

struct CViewLocation {
  CProjectViewState state;
  std::string label;
};

class CViewLocationList {
public:
  // The labels of the entries.
  static constexpr const char* kStartLabel = "aa";
  static constexpr const char* kPreEditLabel = "  pre-edit location";
  static constexpr const char* kPreOpenLabel = "  pre-open location";
  static constexpr const char* kOpenPrefix = "open ";

  // One entry {start, "aa"}, current 0.
  explicit CViewLocationList(const CProjectViewState& start = {});

  std::uint32_t GetCount() const { return static_cast<std::uint32_t>(m_entries.size()); }
  const CViewLocation& GetAt(std::uint32_t i) const { return *m_entries[i]; }
  // Appends; returns the new entry's index.
  std::uint32_t Add(const CViewLocation& location);
  // Keeps the first n entries.
  void SetSize(std::uint32_t n);
  // Replaces the last entry (appends to an empty list); returns its index.
  std::uint32_t ReplaceLast(const CViewLocation& location);

  std::uint32_t current = 0;

private:
  std::vector<std::unique_ptr<CViewLocation>> m_entries;
};

class CViewLocationHistory {
public:
  CViewLocationHistory();

  // The list of revision i; missing lists up to it are made, each starting at the current entry of
  // the last list (an empty state when there is none).
  CViewLocationList& GetLocationList(std::uint32_t revision);
  std::uint32_t GetCount() const { return static_cast<std::uint32_t>(m_lists.size()); }
  // Drops the first n lists (their revisions were dropped), moving the rest to the front.
  void DropFront(std::uint32_t n);
  // Keeps the first n lists.
  void SetSize(std::uint32_t n);
  CViewLocationList& Append(const CProjectViewState& start);

private:
  std::vector<std::unique_ptr<CViewLocationList>> m_lists;
};
