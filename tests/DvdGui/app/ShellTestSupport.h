#pragma once
// A project model that needs no disc, and a started application in a settings sandbox, for the
// tests of the application shell.
#include <QCoreApplication>
#include <QEvent>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "DVD/node/DvdNode.h"
#include "DVD/node/ScopedChange.h"
#include "DVD/tree/Dvd.h"
#include "DVD/tree/TitleList.h"
#include "DVD/tree/Vts.h"
#include "DvdGui/app/DvdDoc.h"
#include "DvdGui/app/DvdGuiApp.h"
#include "DvdGui/app/DvdTreeView.h"
#include "DvdGui/app/DvdView.h"
#include "DvdGui/app/LogPane.h"
#include "DvdGui/app/NodeDetailsView.h"
#include "DvdGui/common/ProjectModel.h"
#include "DvdGui/debugger/DbgFrame.h"
#include "DvdGui/structure/VtsTitlesView.h"
#include "Shared/DataStream.h"
#include "Shared/MessageSink.h"
#include "controls/TreeListCtrl.h"
#include "tests/DvdGui/ServicesTestSupport.h"
#include "tests/DvdGui/structure/CmdEditTestSupport.h"
#include "tests/support/QtTestSupport.h"

namespace testsupport {

// A disc root with one child node, for the tests that only watch what the shell asks of a model.
class CFakeModel : public CProjectModel, public CDvdRootBase {
public:
  CFakeModel() : m_child(NODE_VMG, this) {}

  std::unique_ptr<CProjectModel> Copy() const override {
    auto copy = std::make_unique<CFakeModel>();
    copy->m_editable = m_editable;
    return copy;
  }
  void SetChangeListener(CCallback<CDvdChange*>* listener) override { m_listener = listener; }
  void SetEditable(bool editable) override { m_editable = editable; }
  bool IsEditable() const override { return m_editable; }
  bool IsModified() const override { return CDvdRootBase::IsModified(); }
  void ClearModified() override { CDvdRootBase::ClearModified(); }
  CDvdRootBase* GetRoot() override { return this; }
  bool ImportFolder(CMessageSink*, const std::string& folder, CProgressSink*) override {
    m_imported = folder;
    return true;
  }
  bool Load(CMessageSink*, CInStream*, CProgressSink*) override { return true; }
  bool Save(CMessageSink*, COutStream*, CProgressSink*) override { return true; }

  void BeginChange(CDvdNode* node, const char* name, const std::string& path) override {
    Send(CHANGE_BEGIN, node, name, path);
  }
  void EndChange(CDvdNode* node) override { Send(CHANGE_END, node, "", ""); }
  void NotifyNodeChanged(CDvdNode* node) override { Send(CHANGE_WITHOUT_UNDO, node, "", ""); }

  CDvdNode m_child;
  std::string m_imported;

private:
  void Send(std::uint32_t kind, CDvdNode* node, const char* label, const std::string& place) {
    if (!m_listener) return;
    CDvdChange change;
    change.kind = kind;
    change.node = node;
    change.label = label;
    change.place = place;
    m_listener->Invoke(&change);
  }
  CCallback<CDvdChange*>* m_listener = nullptr;
  bool m_editable = true;
};

// Projects get fake models while it exists.
class FakeModels : public ServiceValue<CAppServices::ProjectModelFactory> {
public:
  FakeModels() : ServiceValue(&CAppServices::projectModelFactory, [] { return std::make_unique<CFakeModel>(); }) {}
};

// A debugger frame that records what the document asks of it.
class CTestDbgFrame : public CDbgFrame {
public:
  static inline int s_breaks = 0;
  void BreakPlayback() override { ++s_breaks; }
  // No player run and no "Player Settings": the session only knows its document.
  bool BeginSession(CDebuggedProject* project, bool) override {
    m_document = project;
    setWindowTitle(QString::fromStdString(project->GetProjectDocument().GetTitle() + " - Debug"));
    return true;
  }
};

class TestDbgFrames : public ServiceValue<CAppServices::DbgFrameFactory> {
public:
  TestDbgFrames() : ServiceValue(&CAppServices::dbgFrameFactory, [] { return std::make_unique<CTestDbgFrame>(); }) {}
};

// The disc of a project holding the real model.
inline CDvd& DiscOf(CDvdDoc* doc) { return *dynamic_cast<CDvd*>(doc->GetModel()->GetRoot()); }

// Imports the disc folder into a new project of the running application and waits for the scans of
// its domains (a project record holds what they found). Null, with the failure said, when either fails.
inline CDvdDoc* ImportScanned(CDvdGuiApp& app, const std::string& folder) {
  CDvdDoc* doc = app.ImportDvd(folder);
  if (!doc) {
    ADD_FAILURE() << folder << " was not imported";
    return nullptr;
  }
  if (!cmdedittest::WaitForDiscScans(DiscOf(doc))) {
    ADD_FAILURE() << "the scans of " << folder << " did not end";
    return nullptr;
  }
  return doc;
}

// The project's current revision as a project file holds it.
inline std::string ProjectBytes(CDvdDoc* doc) {
  CMessageSink sink;
  CMemoryOutStream out;
  EXPECT_TRUE(doc->GetModel()->Save(&sink, &out, nullptr));
  return out.GetBytes();
}

// Writes the project's current revision as a disc into to/VIDEO_TS and returns to.
inline std::filesystem::path ExportRevision(CDvdDoc* doc, const std::filesystem::path& to) {
  std::unique_ptr<CProjectModel> copy = doc->GetModel()->Copy();
  CMessageSink sink;
  std::filesystem::create_directories(to / "VIDEO_TS");
  EXPECT_TRUE(dynamic_cast<CDvd*>(copy->GetRoot())->ExportFolder(sink, (to / "VIDEO_TS").string(), false, nullptr, true));
  return to;
}

// One undoable change of a project's disc, the way a view makes it: a VMG title appended.
inline void EditDisc(CDvdDoc* doc, const char* name) {
  CVmgTitles& titles = DiscOf(doc).GetVmg().GetVmgTitles();
  CScopedChange change(&titles, name);
  titles.AddEntry({0, 0});
}

// How many of those changes the project's current model holds.
inline std::uint32_t DiscEdits(CDvdDoc* doc) { return DiscOf(doc).GetVmg().GetVmgTitles().GetCount(); }

// The lines of the Log pane, a header (a bold line, the cancel's aside) marked "# ", empty lines left out.
inline std::vector<std::string> PaneLines(const CLogPane& pane) {
  std::vector<std::string> lines;
  for (QTextBlock block = pane.document()->begin(); block.isValid(); block = block.next()) {
    const std::string line = block.text().toStdString();
    const bool bold = block.begin() != block.end() && block.begin().fragment().charFormat().fontWeight() == QFont::Bold;
    if (!line.empty()) lines.push_back(bold && line != "Operation canceled." ? "# " + line : line);
  }
  return lines;
}

// The lines of the pane's log file in the same form ("[date time] header" marked "# header").
inline std::vector<std::string> FileLines(const CLogPane& pane) {
  std::ifstream file(pane.GetLogFilePath());
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) {
    if (line.starts_with("[") && line.find("] ") != std::string::npos)
      lines.push_back("# " + line.substr(line.find("] ") + 2));
    else if (!line.empty())
      lines.push_back(line);
  }
  return lines;
}

// The header above the last of the lines that starts with the text; none when no line does.
inline std::string HeaderOf(const std::vector<std::string>& lines, const std::string& text, const std::string& none) {
  std::string header, found = none;
  for (const std::string& line : lines) {
    if (line.starts_with("# "))
      header = line.substr(2);
    else if (line.starts_with(text))
      found = header;
  }
  return found;
}

// The header the Log pane shows above the last line that starts with the text: the bold line before
// it (the cancel's bold line aside); "(not in the pane)" when no line starts with it.
inline std::string PaneHeaderOf(const CLogPane& pane, const std::string& text) {
  return HeaderOf(PaneLines(pane), text, "(not in the pane)");
}

// The header the pane's log file has above the last line that starts with the text ("[date time]
// text", the date taken off); "(not in the log file)" when no line starts with it.
inline std::string FileHeaderOf(const CLogPane& pane, const std::string& text) {
  return HeaderOf(FileLines(pane), text, "(not in the log file)");
}

// Shows the title set's titles in the project window and makes the first one the Titles view's
// current row, as a click on it does. The view; null, with the failure said, when there is no row.
inline CVtsTitlesView* ShowFirstTitle(CDvdView& view, CVts& vts) {
  if (!view.GetTreeView().SelectNode(&vts.GetTitles())) {
    ADD_FAILURE() << "the tree has no titles of the title set";
    return nullptr;
  }
  CVtsTitlesView& titles = view.GetNodeView().GetVtsTitlesView();
  CTreeListCtrl* list = titles.GetListCtrl();
  CTreeListItem* row = list->FindItemByData(0, nullptr);
  if (!row) {
    ADD_FAILURE() << "the Titles view has no first title";
    return nullptr;
  }
  list->SelectItem(row, 0, false, false);
  titles.TakeSelectedAsCurrent();
  return &titles;
}

// Deletes the windows that were closed (they go once control is back in the event loop).
inline void ProcessDeferredDeletes() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

}  // namespace testsupport
