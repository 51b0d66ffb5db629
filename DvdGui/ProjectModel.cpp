/*
 * Supplies the model behind a new project: the installed factory's when there is one, otherwise an
 * empty disc that refuses to import, load or save. The empty disc still reports edits to its
 * listener, so undo and view updates have a source of notices.
 */
#include "DvdGui/ProjectModel.h"

#include "DVD/source/MessageSink.h"

namespace {

constexpr const char* kNoDiscModel = "This version cannot read discs or projects yet.";

// The model of a project before the disc root exists: an empty disc that edits nothing.
class CEmptyDiscModel : public CProjectModel, public CDvdRootBase {
public:
  // The copy takes over the editable flag but starts without a listener, so its changes go nowhere
  // until one is set.
  std::unique_ptr<CProjectModel> Copy() const override {
    auto copy = std::make_unique<CEmptyDiscModel>();
    copy->m_editable = m_editable;
    return copy;
  }
  void SetChangeListener(CCallback<CDvdChange*>* listener) override { m_listener = listener; }
  void SetEditable(bool editable) override { m_editable = editable; }
  bool IsEditable() const override { return m_editable; }
  bool IsModified() const override { return CDvdRootBase::IsModified(); }
  void ClearModified() override { CDvdRootBase::ClearModified(); }
  CDvdRootBase* GetRoot() override { return this; }
  bool ImportFolder(CMessageSink* sink, const std::string&, CProgressSink*) override { return Refuse(sink); }
  bool Load(CMessageSink* sink, CInStream*, CProgressSink*) override { return Refuse(sink); }
  bool Save(CMessageSink* sink, COutStream*, CProgressSink*) override { return Refuse(sink); }

  void BeginChange(CDvdNode* node, const char* name, const std::string& path) override {
    Send(CHANGE_BEGIN, node, name, path);
  }
  void EndChange(CDvdNode* node) override { Send(CHANGE_END, node, "", ""); }
  void NotifyNodeChanged(CDvdNode* node) override { Send(CHANGE_WITHOUT_UNDO, node, "", ""); }

private:
  // The sink may be null; the caller then learns of the refusal only from the false result.
  static bool Refuse(CMessageSink* sink) {
    if (sink) sink->Error(kNoDiscModel, nullptr);
    return false;
  }
  void Send(std::uint32_t kind, CDvdNode* node, const char* label, const std::string& place) {
    if (!m_listener) return;
    // The change lives on the stack for the length of the call, so a listener must copy what it
    // wants to keep.
    CDvdChange change;
    change.kind = kind;
    change.node = node;
    change.label = label ? label : "";
    change.place = place;
    m_listener->Invoke(&change);
  }

  CCallback<CDvdChange*>* m_listener = nullptr;
  bool m_editable = true;
};

CProjectModel::Factory& InstalledFactory() {
  // A local static is made on first use, so a factory can be installed even during static
  // initialisation.
  static CProjectModel::Factory factory;
  return factory;
}

}  // namespace

std::unique_ptr<CProjectModel> CProjectModel::CreateEmpty() {
  if (InstalledFactory()) return InstalledFactory()();
  return std::make_unique<CEmptyDiscModel>();
}

CProjectModel::Factory CProjectModel::SetFactory(Factory factory) {
  // After the swap the parameter holds the previous factory; a caller can pass it back later to
  // restore it.
  std::swap(InstalledFactory(), factory);
  return factory;
}
