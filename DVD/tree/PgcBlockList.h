#pragma once
// The block list of a PGC: its PGC blocks in playback order.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "DVD/node/DvdNode.h"
#include "DVD/node/NodeClassVisitor.h"
#include "DVD/tree/PgcBlock.h"
#include "Shared/DynArray.h"

class CAngleBlock;
class CInStream;
class CMessageSink;
class COutStream;

// Angle block numbers of a project record (CAngleBlockList::MakeBlockIndexMap / MakeIndexBlockMap).
using CBlockIndexMap = std::unordered_map<const CAngleBlock*, std::uint16_t>;
using CIndexBlockMap = std::vector<CAngleBlock*>;

class CPgcBlockList : public CDvdNode {
public:
  // Record version 4 carries the seamless flag (from 4) and the angle indexes (from 3).
  static constexpr std::uint8_t kVersion = 4;

  explicit CPgcBlockList(CDvdNode* parent) : CDvdNode(NODE_PGC_BLOCKS, parent) {}
  CPgcBlockList(const CPgcBlockList&) = delete;
  CPgcBlockList& operator=(const CPgcBlockList&) = delete;

  CPgcBlockList* Self() override { return this; }
  const CPgcBlockList* SelfConst() const override { return this; }
  bool IsModified() const override;
  void ClearModified() override;
  bool Accept(CDvdVisitor& visitor, CProblemList* problems) override;
  void AcceptClass(CNodeClassVisitor& visitor) override { visitor.Visit(*this); }

  std::uint32_t GetCount() const { return m_blocks.GetCount(); }
  CPgcBlock* GetBlock(std::uint32_t i) const { return i < m_blocks.GetCount() ? m_blocks[i] : nullptr; }
  int Find(const CPgcBlock* block) const { return m_blocks.Find(block); }
  const COwningArray<CPgcBlock>& GetBlocks() const { return m_blocks; }
  std::uint32_t Add(std::unique_ptr<CPgcBlock> block) { return m_blocks.Add(block.release()); }
  void InsertAt(std::uint32_t i, std::unique_ptr<CPgcBlock> block) { m_blocks.InsertAt(i, block.release()); }
  void RemoveAt(std::uint32_t i) { m_blocks.RemoveAt(i); }
  void RemoveAll() { m_blocks.Clear(); }

  // Project record. The blocks name their angle blocks by the numbers of the map; blocks are made
  // with the list's parent (the PGC) as theirs.
  bool Save(CMessageSink& sink, COutStream& out, const CBlockIndexMap& map) const;
  bool Load(CMessageSink& sink, CInStream& in, const CIndexBlockMap& map);

private:
  COwningArray<CPgcBlock> m_blocks;
};
