#pragma once
// The NAV records of one VOBU as a cell keeps them for its first and its last VOBU: the parts of the
// PCI and the DSI the model reads, each part held only when it is not all zeros. Those parts are the
// whole PCI (general information, and apart its recording code, which most discs leave zero;
// non-seamless angles, highlight, recording information) and the
// DSI's general information, seamless playback and seamless angle tables; the DSI's search and
// synchronous information are no part of them (a reader of the whole DSI reads the NAV pack).
//
// A disc of thousands of cells keeps two of these a cell, so a title cell's record is the hundred
// or so bytes of its general information where the whole records are 2 KB. They never change once
// made, so every copy of a cell (an undo revision copies the whole model) shares them.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "DVD/vob/NavPack.h"
#include "Shared/DvdSector.h"

class CNavRecords {
public:
  // Bytes of storage the records of a NAV pack need after the object itself.
  static std::size_t StorageFor(const std::uint8_t nav[kSectorSize]);
  // Records of a NAV pack in an allocation of their own.
  static std::shared_ptr<const CNavRecords> Make(const std::uint8_t nav[kSectorSize]);

  // The PCI as stored in the NAV pack.
  CPci GetPci() const;
  // The DSI with its general information, seamless playback and seamless angle tables as stored;
  // the search and synchronous information and what follows are zero. All zero when the records
  // were made without the DSI.
  CDsi GetDsi() const;
  // False for records made of the PCI alone (CNavRecordPool::TakePci).
  bool HoldsDsi() const;
  // True when the NAV pack's system clock reference is zero: the VOBU starts a new clock.
  bool StartsClock() const;

private:
  friend class CNavRecordPool;
  // The records of the parts of the NAV pack named by the mask, written into the bytes that follow
  // the object (its storage holds them).
  CNavRecords(const std::uint8_t nav[kSectorSize], std::uint16_t parts);
  const std::uint8_t* Bytes() const { return reinterpret_cast<const std::uint8_t*>(this + 1); }

  std::uint16_t m_parts = 0;  // bit i: part i is held, in the order of the part table; kPciOnly, kClockStarts
};

// Records made a block at a time: an import keeps the records of the first and the last VOBU of every
// cell, thousands of small records that would otherwise be allocated one by one. Each record handed
// out shares the ownership of its block, which lives until the last of its records goes. The blocks
// are not cleared before they are written, and stay below the size the allocator maps on its own, so
// that the memory of a disc closed is the memory of the next one opened.
class CNavRecordPool {
public:
  static constexpr std::size_t kBlockBytes = 64 * 1024;

  // The records of the NAV pack.
  std::shared_ptr<const CNavRecords> Take(const std::uint8_t nav[kSectorSize]);
  // The records of the NAV pack's PCI alone: for the last VOBU of a cell, whose DSI the model reads
  // from the NAV pack itself.
  std::shared_ptr<const CNavRecords> TakePci(const std::uint8_t nav[kSectorSize]);

private:
  std::shared_ptr<const CNavRecords> TakeParts(const std::uint8_t nav[kSectorSize], bool withDsi);

  std::shared_ptr<std::max_align_t[]> m_block;
  std::size_t m_used = 0;  // of the block
};
