/*
 * Saves and loads a PGC's blocks as a versioned record and passes the modified flag and visitors
 * on to them. Angle blocks are not stored here: Save writes the number the caller's map gives each
 * one, and Load turns that number back into a pointer, so blocks sharing an angle block share it
 * again after loading. The two maps must therefore number the angle blocks alike, and both methods
 * must keep the same field order.
 */
#include "DVD/tree/PgcBlockList.h"

#include "DVD/node/DvdVisitor.h"
#include "DVD/node/NodeArray.h"
#include "DVD/vob/AngleBlock.h"
#include "Shared/DataStream.h"
#include "Shared/MessageSink.h"

bool CPgcBlockList::IsModified() const { return CDvdNode::IsModified() || AnyNodeModified(m_blocks); }

void CPgcBlockList::ClearModified() {
  CDvdNode::ClearModified();
  ClearNodesModified(m_blocks);
}

bool CPgcBlockList::Accept(CDvdVisitor& visitor, CProblemList* problems) {
  bool reported = visitor.Visit(CFieldRef(this), problems);
  // AcceptNodes stands first so that the blocks are visited even when the list itself has reported
  // a problem.
  return AcceptNodes(m_blocks, visitor, problems) || reported;
}

// Record: version, flags, 16-bit block count; per block restricted flag, still time, cell command
// number, seamless flag, 16-bit angle block number, angle index count and the indexes.
bool CPgcBlockList::Save(CMessageSink& sink, COutStream& out, const CBlockIndexMap& map) const {
  std::uint8_t version = kVersion;
  std::uint8_t flags = m_flags;
  std::uint16_t count = static_cast<std::uint16_t>(m_blocks.GetCount());
  out.TransferValue(version);
  out.TransferValue(flags);
  out.TransferValue(count);
  for (const CPgcBlock* block : m_blocks) {
    auto it = map.find(block->GetAngleBlock());
    const CDynArray<std::uint8_t>& angles = block->GetAngles();
    // Stops in the middle of the record, with the header and earlier blocks already written, so
    // the output is of no use after false.
    if (it == map.end() || angles.GetCount() > kMaxAngles) {
      sink.Error(kUnexpectedArchiveContent);
      return false;
    }
    std::uint8_t restricted = block->GetRestricted();
    std::uint8_t still = block->GetStillTime();
    std::uint8_t command = block->GetCommandNumber();
    std::uint8_t seamless = block->GetSeamless();
    std::uint16_t index = it->second;
    std::uint8_t angleCount = static_cast<std::uint8_t>(angles.GetCount());
    out.TransferValue(restricted);
    out.TransferValue(still);
    out.TransferValue(command);
    out.TransferValue(seamless);
    out.TransferValue(index);
    out.TransferValue(angleCount);
    for (std::uint8_t angle : angles) out.TransferValue(angle);
  }
  return out.m_ok;
}

bool CPgcBlockList::Load(CMessageSink& sink, CInStream& in, const CIndexBlockMap& map) {
  std::uint8_t version = 0, flags = 0;
  std::uint16_t count = 0;
  if (!ReadRecordVersion(sink, in, 0, kVersion, version)) return false;
  if (GetType() != NODE_PGC_BLOCKS) {
    sink.Error(kUnexpectedArchiveContent);
    return false;
  }
  // Comes after the version and type checks, so a record they refuse leaves the present blocks in
  // place. A later failure leaves the blocks read up to then.
  RemoveAll();
  if (!ReadRecordFlagsAndCount(sink, in, flags, count)) return false;
  SetFlags(flags);
  for (std::uint32_t i = 0; i < count; ++i) {
    // Records before version 4 hold no seamless byte, so their blocks keep the 1 set here.
    std::uint8_t restricted = 0, still = 0, command = 0, seamless = 1;
    std::uint16_t index = 0;
    in.TransferValue(restricted);
    in.TransferValue(still);
    in.TransferValue(command);
    if (version >= 4) in.TransferValue(seamless);
    in.TransferValue(index);
    // Checked before the number is used, so that a failed read is not taken for a valid block 0.
    if (!in.CheckOk(sink)) return false;
    CAngleBlock* angleBlock = index < map.size() ? map[index] : nullptr;
    if (!angleBlock) {
      sink.Error(kUnexpectedArchiveContent);
      return false;
    }
    CDynArray<std::uint8_t> angles;
    if (version >= 3) {
      std::uint8_t angleCount = 0;
      in.TransferValue(angleCount);
      if (!in.CheckOk(sink)) return false;
      if (!CPgcBlock::PlaysAngleCount(angleCount)) {
        sink.Error(kUnexpectedArchiveContent);
        return false;
      }
      for (std::uint32_t k = 0; k < angleCount; ++k) {
        std::uint8_t angle = 0;
        in.TransferValue(angle);
        if (!in.CheckOk(sink)) return false;
        // Entries count from 0: an angle block with three angles accepts 0 to 2. Duplicates and
        // any order are accepted.
        if (!CPgcBlock::NamesAngleOf(angle, *angleBlock)) {
          sink.Error(kUnexpectedArchiveContent);
          return false;
        }
        angles.Add(angle);
      }
    } else {
      // Records before version 3 hold no angle list, so the block plays the angles in order up to
      // kMaxAngles: three angles give 0, 1, 2. An angle block without angles is refused below.
      for (std::uint32_t k = 0; k < angleBlock->GetAngleCount() && k < kMaxAngles; ++k)
        angles.Add(static_cast<std::uint8_t>(k));
      if (!CPgcBlock::PlaysAngleCount(angles.GetCount())) {
        sink.Error(kUnexpectedArchiveContent);
        return false;
      }
    }
    // The parent passed is the list's own parent, not the list, because CPgcBlock::GetPgc accepts
    // only a direct parent of type NODE_PGC.
    m_blocks.Add(new CPgcBlock(seamless, restricted, still, command, angleBlock, angles, m_parent));
  }
  return true;
}
