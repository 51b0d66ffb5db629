#pragma once
// A visit of one node by its own class: CDvdNode::AcceptClass calls the Visit of the node's class,
// so that a caller acts on the class the node has without a type test or a cast. Each Visit does
// nothing here; VisitNode (DVD/tree/VisitNode.h) makes a visitor of a set of functions.
class CAngleBlock;
class CAngleBlockList;
class CButtonSet;
class CCommandGroup;
class CDvd;
class CDvdNode;
class CLanguageUnit;
class CLanguageUnitList;
class CMenuButton;
class CPgc;
class CPgcBlock;
class CPgcBlockList;
class CPgcList;
class CStreamSet;
class CTitle;
class CTitleList;
class CVmg;
class CVmgTitles;
class CVobCell;
class CVts;

class CNodeClassVisitor {
public:
  virtual ~CNodeClassVisitor() = default;

  // A node of a class without a Visit of its own (a test's stand-in).
  virtual void VisitOther(CDvdNode&) {}
  virtual void Visit(CDvd&) {}
  virtual void Visit(CVmg&) {}
  virtual void Visit(CVts&) {}
  virtual void Visit(CLanguageUnitList&) {}
  virtual void Visit(CLanguageUnit&) {}
  virtual void Visit(CPgcList&) {}
  virtual void Visit(CPgc&) {}
  virtual void Visit(CTitleList&) {}
  virtual void Visit(CTitle&) {}
  virtual void Visit(CAngleBlockList&) {}
  virtual void Visit(CAngleBlock&) {}
  virtual void Visit(CVobCell&) {}
  virtual void Visit(CButtonSet&) {}
  virtual void Visit(CMenuButton&) {}
  virtual void Visit(CCommandGroup&) {}
  virtual void Visit(CPgcBlockList&) {}
  virtual void Visit(CPgcBlock&) {}
  virtual void Visit(CVmgTitles&) {}
  virtual void Visit(CStreamSet&) {}
};
