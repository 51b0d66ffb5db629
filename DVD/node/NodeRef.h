#pragma once
// The pointers a view keeps to nodes of a disc model, which read null from the moment that model is
// about to change (an edit may free the node) or to go (undo history trimmed, a reload, closing,
// quitting) until the view is given nodes again. A paint, a timer or a queued event between an edit's
// begin and the refresh after it, or after the project closed, finds no node instead of a freed one.
// The project tells them through ModelChanging. Interface thread only.
#include <cstddef>
#include <vector>

class CDvdNode;
class CDvdRootBase;

class CNodeRefBase {
public:
  CNodeRefBase(const CNodeRefBase&) = delete;
  CNodeRefBase& operator=(const CNodeRefBase&) = delete;

  // Every reference into the model of root reads null until it is set again.
  static void ModelChanging(const CDvdRootBase* root);

protected:
  CNodeRefBase();
  virtual ~CNodeRefBase();
  // The model the nodes belong to (null: none).
  void SetModel(const CDvdNode* node);
  virtual void Forget() = 0;

private:
  const CDvdNode* m_root = nullptr;
};

// One node.
template <typename T>
class CNodeRef : public CNodeRefBase {
public:
  CNodeRef() = default;
  CNodeRef& operator=(T* node) {
    m_node = node;
    SetModel(node);
    return *this;
  }
  CNodeRef& operator=(std::nullptr_t) {
    m_node = nullptr;
    SetModel(nullptr);
    return *this;
  }
  T* Get() const { return m_node; }
  operator T*() const { return m_node; }
  T* operator->() const { return m_node; }
  T& operator*() const { return *m_node; }

private:
  void Forget() override { m_node = nullptr; }
  T* m_node = nullptr;
};

// A list of nodes of one model, emptied as a whole.
template <typename T>
class CNodeRefList : public CNodeRefBase {
public:
  CNodeRefList() = default;
  template <typename Iterator>
  void assign(Iterator first, Iterator last) {
    m_nodes.assign(first, last);
    SetModel(m_nodes.empty() ? nullptr : m_nodes.front());
  }
  void clear() {
    m_nodes.clear();
    SetModel(nullptr);
  }
  const std::vector<T*>& Get() const { return m_nodes; }
  operator const std::vector<T*>&() const { return m_nodes; }
  bool empty() const { return m_nodes.empty(); }
  std::size_t size() const { return m_nodes.size(); }
  T* operator[](std::size_t i) const { return m_nodes[i]; }
  typename std::vector<T*>::const_iterator begin() const { return m_nodes.begin(); }
  typename std::vector<T*>::const_iterator end() const { return m_nodes.end(); }

private:
  void Forget() override { m_nodes.clear(); }
  std::vector<T*> m_nodes;
};
