#pragma once
// VisitNode: calls the one of a set of functions that takes a node's own class, chosen by the node
// (CDvdNode::AcceptClass) rather than by a type test and a cast. A function taking a base class
// takes its derived classes too (a CPgcList function takes a language unit), an exact one wins.
//   VisitNode(node, [](CPgc& pgc) { ... }, [](CPgcList& list) { ... });
#include <concepts>
#include <type_traits>
#include <utility>

#include "DVD/commands/CommandGroup.h"
#include "DVD/ifo/StreamAttributes.h"
#include "DVD/node/NodeClassVisitor.h"
#include "DVD/tree/Dvd.h"
#include "DVD/tree/LanguageUnit.h"
#include "DVD/tree/LanguageUnitList.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcBlock.h"
#include "DVD/tree/PgcBlockList.h"
#include "DVD/tree/PgcList.h"
#include "DVD/tree/Title.h"
#include "DVD/tree/TitleList.h"
#include "DVD/tree/Vmg.h"
#include "DVD/tree/VmgTitles.h"
#include "DVD/tree/Vts.h"
#include "DVD/vob/AngleBlock.h"
#include "DVD/vob/ButtonSet.h"
#include "DVD/vob/VobCell.h"
#include "DVD/vob/button.h"

// A class that is one of the given classes or derived from one: a function taking `OneOf<CVmg, CVts>
// auto& owner` takes the VMG and a title set alike.
template <typename T, typename... Classes>
concept OneOf = (std::derived_from<std::remove_const_t<T>, Classes> || ...);

// A set of functions as one overloaded function.
template <typename... F>
struct COverloads : F... {
  using F::operator()...;
};
template <typename... F>
COverloads(F...) -> COverloads<F...>;

namespace node_visit {

// The visitor of one call: hands the node, as its own class (const when Const), to the functions.
template <typename Functions, bool Const>
class CFunctionVisitor final : public CNodeClassVisitor {
public:
  explicit CFunctionVisitor(Functions& functions, bool call) : m_functions(functions), m_call(call) {}

  void Visit(CDvd& n) override { Take(n); }
  void Visit(CVmg& n) override { Take(n); }
  void Visit(CVts& n) override { Take(n); }
  void Visit(CLanguageUnitList& n) override { Take(n); }
  void Visit(CLanguageUnit& n) override { Take(n); }
  void Visit(CPgcList& n) override { Take(n); }
  void Visit(CPgc& n) override { Take(n); }
  void Visit(CTitleList& n) override { Take(n); }
  void Visit(CTitle& n) override { Take(n); }
  void Visit(CAngleBlockList& n) override { Take(n); }
  void Visit(CAngleBlock& n) override { Take(n); }
  void Visit(CVobCell& n) override { Take(n); }
  void Visit(CButtonSet& n) override { Take(n); }
  void Visit(CMenuButton& n) override { Take(n); }
  void Visit(CCommandGroup& n) override { Take(n); }
  void Visit(CPgcBlockList& n) override { Take(n); }
  void Visit(CPgcBlock& n) override { Take(n); }
  void Visit(CVmgTitles& n) override { Take(n); }
  void Visit(CStreamSet& n) override { Take(n); }

  // True when one of the functions takes the node's class.
  bool m_taken = false;

private:
  template <typename T>
  void Take(T& node) {
    using Ref = std::conditional_t<Const, const T&, T&>;
    if constexpr (std::is_invocable_v<Functions&, Ref>) {
      m_taken = true;
      if (m_call) m_functions(static_cast<Ref>(node));
    }
  }

  Functions& m_functions;
  bool m_call;
};

}  // namespace node_visit

// Calls the function that takes the node's class; false (nothing called) when none does.
template <typename... F>
bool VisitNode(CDvdNode& node, F&&... functions) {
  COverloads<std::decay_t<F>...> set{std::forward<F>(functions)...};
  node_visit::CFunctionVisitor<decltype(set), false> visitor(set, true);
  node.AcceptClass(visitor);
  return visitor.m_taken;
}

// The same for a node that is only read: the functions take const references.
template <typename... F>
bool VisitNode(const CDvdNode& node, F&&... functions) {
  COverloads<std::decay_t<F>...> set{std::forward<F>(functions)...};
  node_visit::CFunctionVisitor<decltype(set), true> visitor(set, true);
  // The visit only hands the node on; the functions see it const.
  const_cast<CDvdNode&>(node).AcceptClass(visitor);
  return visitor.m_taken;
}

// True when one of the functions takes the node's class (none is called): an edit asks this before
// it opens its undo step.
template <typename... F>
bool NodeFits(const CDvdNode& node, const F&... functions) {
  COverloads<F...> set{functions...};
  node_visit::CFunctionVisitor<decltype(set), false> visitor(set, false);
  const_cast<CDvdNode&>(node).AcceptClass(visitor);
  return visitor.m_taken;
}

// The node as the class T (its own class or a class it derives from), null when it is neither.
template <typename T>
T* NodeOfClass(CDvdNode* node) {
  T* typed = nullptr;
  if (node) VisitNode(*node, [&typed](T& n) { typed = &n; });
  return typed;
}
template <typename T>
const T* NodeOfClass(const CDvdNode* node) {
  const T* typed = nullptr;
  if (node) VisitNode(*node, [&typed](const T& n) { typed = &n; });
  return typed;
}
