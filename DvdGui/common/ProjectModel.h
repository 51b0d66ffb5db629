#pragma once
// What a project document needs of the disc model it holds: an empty model, a complete copy for an
// undo snapshot, the one change listener, the editable flag, the modified marks, and the import,
// load, save, export and merge of a disc. The disc root (CDvd) stands behind the model every document gets, unless
// a test installs a factory of its own.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DVD/node/DvdChange.h"
#include "Shared/Callback.h"

class CDvdRootBase;
class CExportRecord;
class CInStream;
class CMessageSink;
class COutStream;
class CProgressSink;
namespace platform {
class CFolderLock;
}

class CProjectModel {
public:
  virtual ~CProjectModel() = default;

  // A complete, independent copy (the material is shared by reference); no listener installed.
  virtual std::unique_ptr<CProjectModel> Copy() const = 0;
  virtual void SetChangeListener(CCallback<CDvdChange*>* listener) = 0;
  virtual void SetEditable(bool editable) = 0;
  virtual bool IsEditable() const = 0;
  virtual bool IsModified() const = 0;
  virtual void ClearModified() = 0;
  // The root node the views show and edit.
  virtual CDvdRootBase* GetRoot() = 0;
  virtual bool ImportFolder(CMessageSink* sink, const std::string& folder, CProgressSink* progress) = 0;
  virtual bool Load(CMessageSink* sink, CInStream* in, CProgressSink* progress) = 0;
  virtual bool Save(CMessageSink* sink, COutStream* out, CProgressSink* progress) = 0;
  // Whether a project file written from this model opens again: read into a model of its own, which
  // is dropped; the reader's reasons go to the sink. This model is only read meanwhile.
  virtual bool ReadsBack(CMessageSink* sink, CInStream* in, CProgressSink* progress) const {
    return CreateEmpty()->Load(sink, in, progress);
  }
  // The bytes an export writes. A model that cannot export answers 0 and refuses to.
  virtual std::uint64_t GetExportSize() const { return 0; }
  // Writes the disc as a new file set into the folder; onlyModified writes only the title sets and
  // the VMG whose parts changed, and keeps the other VOBs only when they are the files the record
  // says the last export left. The record (when given) then becomes what this export left; the lock
  // is the folder's export lock when the caller holds it for its whole command (CDvd::ExportFolder).
  virtual bool ExportFolder(CMessageSink* sink, const std::string& folder, bool onlyModified, CProgressSink* progress,
                            CExportRecord* record, const platform::CFolderLock* lock) {
    return false;
  }
  // Cell commands that make players skip the hidden blocks.
  virtual void BypassHiddenBlocks(CMessageSink* sink) {}
  // Whether the models may be merged, with the messages for the user (each ending in "\r\n").
  virtual bool CheckMerge(const std::vector<const CProjectModel*>& discs, std::string& text) const { return false; }
  // This model becomes the merge of the discs, which CheckMerge accepted; warnings go to the sink.
  virtual bool Merge(CMessageSink* sink, const std::vector<const CProjectModel*>& discs, CProgressSink* progress) {
    return false;
  }

  // A new empty model: the disc model, or what the services' project model factory makes.
  static std::unique_ptr<CProjectModel> CreateEmpty();
};
