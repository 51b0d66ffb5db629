// The IFO form of a PGC (PGCI): PGC_GI, the command table, the program map, the cell playback table
// and the cell position table. The reader checks every offset and count against the bytes it was
// given before it follows them.
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "DVD/tree/Pgc.h"
#include "DVD/vob/AngleBlock.h"
#include "DVD/vob/BlockCellIndex.h"
#include "DVD/vob/VobCell.h"
#include "Shared/MessageSink.h"

namespace {

// Copies the bytes rather than casting the pointer, because the tables sit at whatever offsets the
// IFO gives and p may not be aligned for Record. The caller must first have checked, with
// TableFits, that sizeof(Record) bytes are there.
template <typename Record>
Record ReadRecord(const std::uint8_t* p) {
  Record record;
  std::memcpy(&record, p, sizeof record);
  return record;
}

// True when [offset, offset + size) lies in the available bytes; an error names the table otherwise.
bool TableFits(CMessageSink& sink, const char* table, std::size_t offset, std::size_t size, std::size_t available) {
  // The order of the two tests matters: the first keeps the unsigned subtraction from wrapping,
  // and comparing size with the remainder avoids an overflow in offset + size. With 240 bytes
  // available, offset 236 and size 8 fail because 8 > 4.
  if (offset <= available && size <= available - offset) return true;
  sink.Error(FormatText("The %s of the PGC (offset %zu, %zu bytes) reaches past the end of the IFO data (%zu bytes "
                        "from the PGC).",
                        table, offset, size, available));
  return false;
}

// Block mode and type of a cell category, which name the cells of an angle block.
constexpr std::uint8_t kAngleBlockMask = 0xF0;

// First VOBU of the first cell of an angle block: interleaved and announcing angles.
bool IsInterleavedAngleStart(const CVobCell& cell) {
  // The interleaved flag is looked for in the category bits from bit 8 up. It is not enough alone:
  // the cell must also announce angles, either in its first PCI or in its first DSI.
  const bool interleaved = ((cell.GetFirstDsi().GetSeamlessCategory() >> 8) & CDsi::kCategoryInterleaved) != 0;
  const bool angles = cell.GetFirstPci().HasAngleLinks() || cell.GetFirstDsi().GetSeamlessAngles().IsUsed();
  return interleaved && angles;
}

}  // namespace

// ---- Reading -----------------------------------------------------------------------------------------

bool CPgc::ReadIfo(CMessageSink& sink, const CPgcCategory& category, CAngleBlockList& blocks,
                   const std::uint8_t* pgc, std::size_t available, CBlockCellIndex* index) {
  if (!pgc || !TableFits(sink, "general information", 0, CPgcGeneralInfo::kSize, available)) return false;
  const CPgcGeneralInfo info = ReadRecord<CPgcGeneralInfo>(pgc);
  m_menu = category.menu;
  m_fields.category = category.category;
  m_fields.parentalMask = category.parentalMask;
  m_programs.SetSize(info.GetProgramCount(), true);
  std::memcpy(m_fields.userOperations, info.GetUserOperations(), 4);
  for (int i = 0; i < CPgcGeneralInfo::kAudioControls; ++i) {
    // The top bit says whether the stream is available and the low three bits give its number:
    // 0x83 is available, stream 3.
    const std::uint8_t b = info.GetAudioControl(i);
    m_fields.audio[i].available = b >> 7;
    m_fields.audio[i].stream = b & 7;
  }
  for (int i = 0; i < CPgcGeneralInfo::kSubpictureControls; ++i) {
    // Only the first of the four control bytes carries the availability, in its top bit; each of
    // the four has a stream number in its low five bits. A first byte of 0x85 means available,
    // stream 5.
    m_fields.subpictures[i].available = info.GetSubpictureControl(i, 0) >> 7;
    for (int k = 0; k < 4; ++k) m_fields.subpictures[i].streams[k] = info.GetSubpictureControl(i, k) & 0x1F;
  }
  m_fields.next = info.GetNextPgc();
  m_fields.previous = info.GetPreviousPgc();
  m_fields.goUp = info.GetGoUpPgc();
  m_fields.playbackMode = info.GetPlaybackMode();
  m_fields.stillTime = info.GetStillTime();
  std::memcpy(m_fields.clut.data(), info.GetClut(), CPgcGeneralInfo::kClutSize);

  // Offset 0 means that the PGC has no command table, which is no error; the groups are then left
  // as they are.
  if (info.GetCommandTableOffset() != 0 && !ReadCommands(sink, pgc, available, info.GetCommandTableOffset()))
    return false;
  if (!ReadCells(sink, info, blocks, pgc, available, index)) return false;
  return ReadProgramMap(sink, info, pgc, available);
}

// Splits one run of 8-byte commands into the pre, post and cell groups by the three counts in the
// header. The bounds are checked twice: for the header before its counts are read, then for the
// whole table those counts imply.
bool CPgc::ReadCommands(CMessageSink& sink, const std::uint8_t* pgc, std::size_t available, std::uint16_t offset) {
  if (!TableFits(sink, "command table", offset, CPgcCommandTableHeader::kSize, available)) return false;
  const auto header = ReadRecord<CPgcCommandTableHeader>(pgc + offset);
  const std::uint32_t counts[3] = {header.GetPreCount(), header.GetPostCount(), header.GetCellCount()};
  const std::uint32_t total = counts[0] + counts[1] + counts[2];
  // The end address is the offset of the table's last byte, so 3 commands give 8 * 3 + 8 = 32 and
  // an end address of 31. Both sides are cut to 16 bits because the field cannot hold more. A
  // mismatch only warns, since the counts decide what is read.
  if (((8u * total + 8u) & 0xFFFF) != ((header.GetEndAddress() + 1u) & 0xFFFF))
    sink.Warning("PGC Commands Table size is incorrect.");
  if (total > kMaxPgcCommands) sink.Warning(FormatText("Too many commands in PGC (%d)", static_cast<int>(total)));
  if (!TableFits(sink, "command table", offset, CPgcCommandTableHeader::kSize + 8u * std::size_t(total), available))
    return false;
  const std::uint8_t* command = pgc + offset + CPgcCommandTableHeader::kSize;
  CCommandGroup* groups[3] = {&m_pre, &m_post, &m_cell};
  for (int g = 0; g < 3; ++g) {
    // The pointer moves on even for commands that are not stored, so the next group still starts
    // at its own first command.
    for (std::uint32_t i = 0; i < counts[g]; ++i, command += CPgcCommandTableHeader::kCommandSize)
      if (i < kMaxStoredGroupCommands) groups[g]->Add(CCommandBytes(command));
    // A group that large is damage; what no project could hold again is left out.
    if (counts[g] > kMaxStoredGroupCommands)
      sink.Warning(FormatText("A command group of the PGC holds %u commands; the %u after the first %u are left out.",
                              counts[g], counts[g] - kMaxStoredGroupCommands, kMaxStoredGroupCommands));
  }
  return true;
}

// Turns each cell into an angle of a block, pairing entry i of the position table (which VOB and
// cell to play) with entry i of the playback table (how to play it). Zero cells succeed without a
// look at the offsets.
bool CPgc::ReadCells(CMessageSink& sink, const CPgcGeneralInfo& info, CAngleBlockList& blocks,
                     const std::uint8_t* pgc, std::size_t available, CBlockCellIndex* index) {
  const std::uint32_t cells = info.GetCellCount();
  const std::uint16_t positions = info.GetCellPositionOffset();
  const std::uint16_t playbacks = info.GetCellPlaybackOffset();
  if (cells == 0) return true;
  if (positions == 0 || playbacks == 0) {
    sink.Error("No cells found");
    return false;
  }
  if (!TableFits(sink, "cell position table", positions, CCellPositionInfo::kSize * cells, available) ||
      !TableFits(sink, "cell playback table", playbacks, CCellPlaybackInfo::kSize * cells, available))
    return false;
  // Used only when the caller passes no index. It is declared outside the if so that the index
  // made for this call lives until the loop ends.
  std::optional<CBlockCellIndex> own;
  if (!index) index = &own.emplace(blocks);
  for (std::uint32_t i = 0; i < cells; ++i) {
    const auto position = ReadRecord<CCellPositionInfo>(pgc + positions + CCellPositionInfo::kSize * i);
    const auto playback = ReadRecord<CCellPlaybackInfo>(pgc + playbacks + CCellPlaybackInfo::kSize * i);
    const std::uint32_t number = i + 1;
    const std::uint16_t vobId = position.GetVobId();
    const std::uint8_t cellId = position.GetCellId();
    std::uint32_t angle = 0;
    CAngleBlock* angleBlock = index->Find(vobId, cellId, &angle);
    if (!angleBlock) {
      // The PGC's place ("VTS 1/PGC 3", "VTS 1/Menu en/PGC 2") tells which title set's VOB files lack it.
      sink.Warning(FormatText("Cell #%d of %s uses vobus (vobID=%d, cellID=%d) not present in vob file. Substituting "
                              "blank cell instead.",
                              static_cast<int>(number), GetPath().c_str(), vobId, cellId));
      angleBlock = CreateBlankBlock(this, blocks, vobId, cellId, nullptr);
      angle = 0;
      if (!angleBlock) {
        sink.Error("The blank stock material could not be made.");
        return false;
      }
      // The index was built before this block existed, so it has to be told of it for later
      // lookups.
      index->AddAppendedBlock(angleBlock);
    }
    bool refused = false;
    AddCell(sink, number, playback, angleBlock, angle, vobId, cellId, &refused);
    if (refused) return false;
  }
  return true;
}

// Either starts a new PGC block or adds the cell as a further angle to the last one. Only the last
// block is considered, so the angles of a block must follow one another in the cell table. Cells
// marked first, middle and last on a block of three angles thus end up as one PGC block with three
// angles.
void CPgc::AddCell(CMessageSink& sink, std::uint32_t number, const CCellPlaybackInfo& playback,
                   CAngleBlock* angleBlock, std::uint32_t angle, std::uint16_t vobId, std::uint8_t cellId,
                   bool* refused) {
  const std::uint8_t seamless = playback.IsSeamless() ? 1 : 0;
  const std::uint8_t restricted = playback.IsRestricted() ? 1 : 0;
  const std::uint8_t still = playback.GetStillTime();
  std::uint8_t command = playback.GetCommandNumber();
  // Command numbers count from 1, with 0 for none, so a number equal to the count is still valid.
  if (command > m_cell.GetCount()) {
    sink.Warning(FormatText("Cell #%d has cell command #%d yet there is only %d commands available in cells command "
                            "table. Substituting with 0.",
                            static_cast<int>(number), command, static_cast<int>(m_cell.GetCount())));
    command = 0;
  }
  CPgcBlock* last = m_blocks.GetCount() ? m_blocks.GetBlock(m_blocks.GetCount() - 1) : nullptr;
  bool join = false;
  // Cells can only be angles of one another when they come from the same angle block. This alone
  // does not join them, as a PGC may also play the same material twice in a row.
  if (last && last->GetAngleBlock() == angleBlock) {
    const std::uint8_t block = playback.GetCategory() & kAngleBlockMask;
    // The size test stops a block from taking more angles than its material has: with 3 angles, a
    // fourth such cell starts a new block.
    if (block == CCellPlaybackInfo::kMiddleAngleCell || block == CCellPlaybackInfo::kLastAngleCell) {
      // The IFO names the cell a further angle of the block, whatever its first NAV pack announces
      // (a disc may leave the angle tables of the first one empty).
      join = last->GetAngles().GetCount() < angleBlock->GetAngleCount();
    } else if (block != CCellPlaybackInfo::kFirstAngleCell) {
      const CVobCell* first = angleBlock->GetCell(0);
      join = first && IsInterleavedAngleStart(*first) && last->GetAngles().GetCount() < first->GetAngleCount();
    }
  }
  if (!join) {
    CDynArray<std::uint8_t> angles;
    angles.Add(static_cast<std::uint8_t>(angle));
    m_blocks.Add(std::make_unique<CPgcBlock>(seamless, restricted, still, command, angleBlock, angles, this));
    return;
  }
  if (last->GetAngleBlock() != angleBlock) {
    sink.Error("Incorrect multiangle block");
    *refused = true;
    return;
  }
  // One PGC block holds a single value of each attribute for all its angles, so the values of its
  // first cell stay and differing ones are only reported.
  auto differs = [&](const char* what) {
    sink.Warning(FormatText("Cell #%d (vobID=%d, cellID=%d) %s is different from other cells in this angle block. "
                            "Ignore.",
                            static_cast<int>(number), vobId, cellId, what));
  };
  if (restricted != last->GetRestricted()) differs("restricted flag");
  if (still != last->GetStillTime()) differs("still time");
  if (command != last->GetCommandNumber()) differs("command id");
  // Angles are kept in the order of the cell table, the same order in which WriteIfo writes them
  // out.
  last->GetAngles().Add(static_cast<std::uint8_t>(angle));
  last->SetModified();
}

// The map names the first cell of each program, counted from 1, while m_programs holds block
// indexes counted from 0. Blocks of 1, 3 and 1 angles give blockAt = {0, -1...} style starts at
// cells 1, 2 and 5: entry 5 becomes block 2, and entry 3 is an error because it lies inside the
// second block.
bool CPgc::ReadProgramMap(CMessageSink& sink, const CPgcGeneralInfo& info, const std::uint8_t* pgc,
                          std::size_t available) {
  const std::uint32_t programs = info.GetProgramCount();
  const std::uint16_t offset = info.GetProgramMapOffset();
  if (offset == 0) {
    if (programs == 0) return true;
    sink.Error("No programs found");
    return false;
  }
  if (!TableFits(sink, "program map", offset, programs, available)) return false;
  const std::uint32_t cells = GetCellCount();
  // The block that starts at each cell (the first one when blocks without cells share a start), so
  // that each program finds its block in one step.
  std::vector<std::int32_t> blockAt(cells, -1);
  for (std::uint32_t b = 0, cell = 0; b < m_blocks.GetCount() && cell < cells; ++b) {
    if (blockAt[cell] < 0) blockAt[cell] = static_cast<std::int32_t>(b);
    cell += m_blocks.GetBlock(b)->GetAngles().GetCount();
  }
  for (std::uint32_t p = 0; p < programs; ++p) {
    const std::uint32_t entry = pgc[offset + p];
    if (entry == 0 && p + 1 == programs) {
      sink.Warning("Last program points to cell with 0 index. Ignore.");
      if (programs > 1) {
        // p is the number of programs already resolved, so a zero entry in the third of 3 programs
        // leaves 2.
        m_programs.SetSize(static_cast<std::int32_t>(p));
        return true;
      }
      sink.Error("Can't ignore the only program in PGC");
      return false;
    }
    // Entries run from 1 to the cell count. A bad one drops its program and those after it, but a
    // bad first entry would leave no program at all and makes the read fail.
    if (entry == 0 || entry - 1 >= cells) {
      sink.Warning(FormatText("Program %d points to non nonexistent cell (%d). Ignore rest of the programs.",
                              static_cast<int>(p + 1), static_cast<int>(entry)));
      if (p >= 1) {
        m_programs.SetSize(static_cast<std::int32_t>(p));
        return true;
      }
      sink.Error("Can't ignore the only program in PGC");
      return false;
    }
    const bool found = blockAt[entry - 1] >= 0;
    // The index fits a byte: AddCell gives each block at least one angle, and the cell count
    // itself is a single byte.
    if (found) m_programs[p] = static_cast<std::uint8_t>(blockAt[entry - 1]);
    if (!found) {
      sink.Error("Cell should not start in the middle of angle group");
      return false;
    }
  }
  return true;
}

// ---- Writing -----------------------------------------------------------------------------------------

std::uint32_t CPgc::GetIfoSize() const {
  const std::uint32_t commands = m_pre.GetCount() + m_post.GetCount() + m_cell.GetCount();
  std::uint32_t size = commands ? 244 + 8 * commands : CPgcGeneralInfo::kSize;
  const std::uint32_t programs = m_programs.GetCount();
  size += programs + (programs & 1);
  size += 28 * (GetCellCount() & 0xFF);
  return size;
}

// Writes general information, commands, program map, cell playback and cell positions, in that
// order. The limits, program starts and room are checked before the first byte goes out. The
// general information is copied last, as its table offsets become known only while the tables are
// laid out.
bool CPgc::WriteIfo(CMessageSink& sink, std::uint8_t* out, std::size_t room) const {
  const std::uint32_t cells = GetCellCount();
  const std::uint32_t programs = m_programs.GetCount();
  // The cell and program counts are single bytes of PGC_GI: a PGC beyond them cannot be written.
  if (cells > kMaxPgcCells || programs > 255) {
    sink.Error(FormatText("A PGC holds %u cells and %u programs; the IFO allows at most 255 of each.", cells, programs));
    return false;
  }
  // The program map below looks up the first cell of each of these blocks, so each index must name
  // an existing one.
  for (std::uint32_t p = 0; p < programs; ++p)
    if (m_programs[p] >= m_blocks.GetCount()) {
      sink.Error(FormatText("Program %u of the PGC starts at block %u, which the PGC does not have.", p + 1,
                            static_cast<unsigned>(m_programs[p])));
      return false;
    }
  const std::uint32_t size = GetIfoSize();
  if (!out || size > room) {
    sink.Error("Bad table size");
    return false;
  }

  CPgcGeneralInfo info;
  info.SetProgramCount(static_cast<std::uint8_t>(programs));
  info.SetCellCount(static_cast<std::uint8_t>(cells));
  CTimeCode time = GetPlaybackTime();
  std::memcpy(info.GetPlaybackTime(), time.GetBytes(), 4);
  std::memcpy(info.GetUserOperations(), m_fields.userOperations, 4);
  for (int i = 0; i < CPgcGeneralInfo::kAudioControls; ++i)
    info.SetAudioControl(i, static_cast<std::uint8_t>((m_fields.audio[i].available ? 0x80 : 0) |
                                                      (m_fields.audio[i].stream & 7)));
  for (int i = 0; i < CPgcGeneralInfo::kSubpictureControls; ++i) {
    for (int k = 0; k < 4; ++k) info.SetSubpictureControl(i, k, m_fields.subpictures[i].streams[k] & 0x1F);
    // The flag shares byte 0 with a stream number, so it is added after the loop, which would
    // otherwise overwrite it.
    if (m_fields.subpictures[i].available)
      info.SetSubpictureControl(i, 0, static_cast<std::uint8_t>(info.GetSubpictureControl(i, 0) | 0x80));
  }
  info.SetNextPgc(m_fields.next);
  info.SetPreviousPgc(m_fields.previous);
  info.SetGoUpPgc(m_fields.goUp);
  info.SetPlaybackMode(m_fields.playbackMode);
  info.SetStillTime(m_fields.stillTime);
  std::memcpy(info.GetClut(), m_fields.clut.data(), CPgcGeneralInfo::kClutSize);

  std::uint32_t position = CPgcGeneralInfo::kSize;
  const std::uint32_t commands = m_pre.GetCount() + m_post.GetCount() + m_cell.GetCount();
  if (commands) {
    info.SetCommandTableOffset(static_cast<std::uint16_t>(position));
    CPgcCommandTableHeader header;
    header.SetPreCount(static_cast<std::uint16_t>(m_pre.GetCount()));
    header.SetPostCount(static_cast<std::uint16_t>(m_post.GetCount()));
    header.SetCellCount(static_cast<std::uint16_t>(m_cell.GetCount()));
    // Offset of the last byte, counted from the start of the table: 3 commands give 8 + 24 - 1 =
    // 31, the value ReadCommands expects.
    header.SetEndAddress(static_cast<std::uint16_t>(CPgcCommandTableHeader::kSize + 8 * commands - 1));
    std::memcpy(out + position, &header, sizeof header);
    std::uint8_t* command = out + position + CPgcCommandTableHeader::kSize;
    for (const CCommandGroup* group : {&m_pre, &m_post, &m_cell})
      for (std::uint32_t i = 0; i < group->GetCount(); ++i, command += 8) std::memcpy(command, group->GetCommand(i).m_bytes, 8);
    position += CPgcCommandTableHeader::kSize + 8 * commands;
  }
  if (programs) {
    info.SetProgramMapOffset(static_cast<std::uint16_t>(position));
    // The reverse of ReadProgramMap: the block index becomes the number of its first cell, counted
    // from 1. With blocks of 1, 3 and 1 angles, block 2 is written as 5.
    for (std::uint32_t p = 0; p < programs; ++p)
      out[position + p] = static_cast<std::uint8_t>(GetFirstCellOfBlock(m_programs[p]) + 1);
    // An odd map is padded to an even length, so 3 programs take 4 bytes. The padding byte is not
    // written here and keeps what the caller put there.
    position += programs + (programs & 1);
  }
  if (cells) {
    info.SetCellPlaybackOffset(static_cast<std::uint16_t>(position));
    // These two carry the VOB id and last sector of the preceding cell into WriteCellPlayback; the
    // first entry gets the starting values. An angle without a cell leaves them unchanged.
    std::uint16_t previousVobId = 255;
    std::uint32_t previousLastSector = 0xFFFFFFFFu;
    // Runs on across the blocks, so the angles of one block take consecutive entries, as AddCell
    // needs to join them again.
    std::uint32_t entry = 0;
    for (std::uint32_t b = 0; b < m_blocks.GetCount(); ++b) {
      const CPgcBlock* block = m_blocks.GetBlock(b);
      for (std::uint32_t k = 0; k < block->GetAngles().GetCount(); ++k, ++entry) {
        if (block->GetCommandNumber() > m_cell.GetCount())
          sink.Warning(FormatText("Command# %d for block %d is large then amount of cell commands (%d) in this PGC. "
                                  "Ignore it. Disk may not play right.",
                                  block->GetCommandNumber(), static_cast<int>(b), static_cast<int>(m_cell.GetCount())));
        CCellPlaybackInfo playback;
        block->WriteCellPlayback(playback, k, previousVobId, previousLastSector);
        std::memcpy(out + position + CCellPlaybackInfo::kSize * entry, &playback, sizeof playback);
        if (const CVobCell* cell = block->GetCell(k)) {
          previousVobId = cell->GetVobId();
          previousLastSector = cell->GetLastSector();
        }
      }
    }
    position += CCellPlaybackInfo::kSize * cells;
    info.SetCellPositionOffset(static_cast<std::uint16_t>(position));
    entry = 0;
    for (const CPgcBlock* block : m_blocks.GetBlocks())
      for (std::uint32_t k = 0; k < block->GetAngles().GetCount(); ++k, ++entry) {
        const CVobCell* cell = block->GetCell(k);
        std::uint8_t* p = out + position + CCellPositionInfo::kSize * entry;
        // The record is read back from the output first, so that bytes other than the two ids keep
        // their present content. An angle without a cell gets 0 for both ids.
        CCellPositionInfo cellPosition = ReadRecord<CCellPositionInfo>(p);
        cellPosition.SetVobId(cell ? cell->GetVobId() : 0);
        cellPosition.SetCellId(cell ? cell->GetCellId() : 0);
        std::memcpy(p, &cellPosition, sizeof cellPosition);
      }
    position += CCellPositionInfo::kSize * cells;
  }
  // Bytes 0-1 stay as they are: the area was zeroed by the caller.
  std::memcpy(out + 2, info.GetBytes() + 2, CPgcGeneralInfo::kSize - 2);
  // Catches a layout that has drifted from GetIfoSize. By now the tables are already in the
  // buffer, so the caller must not use it after a false return.
  if (position != size) {
    sink.Error("Bad table size");
    return false;
  }
  return true;
}
