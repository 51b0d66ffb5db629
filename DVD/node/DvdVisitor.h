#pragma once
// A walk over the field references of the disc tree. Every node hands a reference to itself and to
// each of its fields to the visitor (CDvdNode::Accept); the visitor checks the reference by the type
// of its node and puts what it finds into a problem list. The structure checker (DvdChecker.h) and
// the breakpoint collector (BreakpointCollector.h) are visitors; nothing here changes the model.
#include <memory>

#include "DVD/node/CheckItem.h"
#include "DVD/node/DvdNode.h"

class CProblemList;

class CDvdVisitor {
public:
  virtual ~CDvdVisitor() = default;

  // Checks the reference; an item found goes into the list (when there is one). True when the check
  // found something, even when the list held the same already.
  virtual bool Visit(const CFieldRef& field, CProblemList* problems);
  // Null for a reference without a node; else the check of its node's type (null for an unknown type).
  virtual std::unique_ptr<CCheckItem> Check(const CFieldRef& field);

  // One check per node type, in type order (NODE_DVD to NODE_STREAMS); each finds nothing here.
  virtual std::unique_ptr<CCheckItem> CheckDvd(const CFieldRef& field);
  virtual std::unique_ptr<CCheckItem> CheckVmg(const CFieldRef& field);
  virtual std::unique_ptr<CCheckItem> CheckVts(const CFieldRef& field);
  virtual std::unique_ptr<CCheckItem> CheckLanguageUnits(const CFieldRef& field);
  virtual std::unique_ptr<CCheckItem> CheckLanguageUnit(const CFieldRef& field);
  virtual std::unique_ptr<CCheckItem> CheckPgcList(const CFieldRef& field);
  virtual std::unique_ptr<CCheckItem> CheckPgc(const CFieldRef& field);
  virtual std::unique_ptr<CCheckItem> CheckTitles(const CFieldRef& field);
  virtual std::unique_ptr<CCheckItem> CheckTitle(const CFieldRef& field);
  virtual std::unique_ptr<CCheckItem> CheckAngleBlock(const CFieldRef& field);
  virtual std::unique_ptr<CCheckItem> CheckAngleBlocks(const CFieldRef& field);
  virtual std::unique_ptr<CCheckItem> CheckVobCell(const CFieldRef& field);
  virtual std::unique_ptr<CCheckItem> CheckButton(const CFieldRef& field);
  virtual std::unique_ptr<CCheckItem> CheckButtonSet(const CFieldRef& field);
  virtual std::unique_ptr<CCheckItem> CheckCommands(const CFieldRef& field);
  virtual std::unique_ptr<CCheckItem> CheckPgcBlocks(const CFieldRef& field);
  virtual std::unique_ptr<CCheckItem> CheckVmgTitles(const CFieldRef& field);
  virtual std::unique_ptr<CCheckItem> CheckPgcBlock(const CFieldRef& field);
  virtual std::unique_ptr<CCheckItem> CheckStreams(const CFieldRef& field);
};
