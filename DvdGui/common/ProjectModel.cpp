/*
 * Puts the CProjectModel interface over one CDvd, so that a document can work with the interface
 * and not with the disc class. CreateEmpty is the way in: it returns what an installed factory
 * makes, else a CDiscModel, and Copy makes further ones from an existing disc. Where the interface
 * takes a pointer and the disc a reference, the method deals with null before it calls the disc.
 */
#include "DvdGui/common/ProjectModel.h"

#include "DVD/check/DvdChecker.h"
#include "DVD/tree/Dvd.h"
#include "DvdGui/common/AppServices.h"
#include "Shared/MessageSink.h"

namespace {

// The disc model of a project: one disc root, whose notices go to the document's listener.
class CDiscModel : public CProjectModel {
public:
  CDiscModel() = default;
  explicit CDiscModel(const CDvd& source) : m_dvd(source) {}

  std::unique_ptr<CProjectModel> Copy() const override { return std::make_unique<CDiscModel>(m_dvd); }
  void SetChangeListener(CCallback<CDvdChange*>* listener) override { m_dvd.SetChangeListener(listener); }
  void SetEditable(bool editable) override { m_dvd.SetEditable(editable); }
  bool IsEditable() const override { return m_dvd.IsEditable(); }
  bool IsModified() const override { return m_dvd.IsModified(); }
  void ClearModified() override { m_dvd.ClearModified(); }
  CDvdRootBase* GetRoot() override { return &m_dvd; }
  bool ImportFolder(CMessageSink* sink, const std::string& folder, CProgressSink* progress) override {
    // The disc takes its sink by reference, so a plain one that lives for this call replaces a
    // null sink; the other methods with a quiet sink do the same.
    CMessageSink quiet;
    return m_dvd.ImportFolder(sink ? *sink : quiet, folder, progress);
  }
  bool Load(CMessageSink* sink, CInStream* in, CProgressSink* progress) override {
    CMessageSink quiet;
    // A null stream gives false before the disc is touched, so its content stays as it was.
    return in && m_dvd.Load(sink ? *sink : quiet, *in, progress);
  }
  bool Save(CMessageSink* sink, COutStream* out, CProgressSink* progress) override {
    CMessageSink quiet;
    return out && m_dvd.Save(sink ? *sink : quiet, *out, progress);
  }
  bool ReadsBack(CMessageSink* sink, CInStream* in, CProgressSink* progress) const override {
    CMessageSink quiet;
    return in && m_dvd.ReadsBack(sink ? *sink : quiet, *in, progress);
  }
  std::uint64_t GetExportSize() const override { return m_dvd.GetExportSize(); }
  bool ExportFolder(CMessageSink* sink, const std::string& folder, bool onlyModified, CProgressSink* progress,
                    CExportRecord* record, const platform::CFolderLock* lock) override {
    CMessageSink quiet;
    // Each export gets a new checker that is gone when the call returns, so its address must not
    // be kept.
    CDvdChecker checker;
    return m_dvd.ExportFolder(sink ? *sink : quiet, folder, onlyModified, progress, true, &checker, record, lock);
  }
  void BypassHiddenBlocks(CMessageSink* sink) override { m_dvd.BypassHiddenBlocks(sink); }
  bool CheckMerge(const std::vector<const CProjectModel*>& discs, std::string& text) const override {
    CDynArray<const CDvd*> roots;
    // Looks only at the models passed in, not at this one's disc. When Roots fails, text is left
    // unchanged.
    return Roots(discs, roots) && CDvd::CheckMerge(roots, text);
  }
  bool Merge(CMessageSink* sink, const std::vector<const CProjectModel*>& discs, CProgressSink* progress) override {
    CMessageSink quiet;
    CDynArray<const CDvd*> roots;
    return Roots(discs, roots) && m_dvd.Merge(sink ? *sink : quiet, roots, progress);
  }

private:
  // The discs of the models; false when one is not a disc.
  static bool Roots(const std::vector<const CProjectModel*>& discs, CDynArray<const CDvd*>& roots) {
    for (const CProjectModel* disc : discs) {
      // A null pointer fails the cast too and is refused like a model of another class. The
      // collected roots keep the order of discs and point into the models, which still own them.
      const auto* model = dynamic_cast<const CDiscModel*>(disc);
      if (!model) return false;
      roots.Add(&model->m_dvd);
    }
    return true;
  }

  CDvd m_dvd;
};

}  // namespace

std::unique_ptr<CProjectModel> CProjectModel::CreateEmpty() {
  if (AppServices().projectModelFactory) return AppServices().projectModelFactory();
  return std::make_unique<CDiscModel>();
}
