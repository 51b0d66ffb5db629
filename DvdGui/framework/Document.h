#pragma once
// A document: the data of one open project, its views, its title and file path, and the modified
// flag with the question before it is thrown away. Documents delete themselves when their last view
// goes away.
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "DvdGui/framework/CmdTarget.h"
#include "platform/File.h"

namespace platform {
class CGrowingFile;
}

class CArchive;
class CDocTemplate;
class CDocumentHost;
class CMDIChildWnd;
class CMDIFrameWnd;
class CView;

class CDocument : public CCmdTarget {
public:
  CDocument();
  ~CDocument() override;
  CDocument(const CDocument&) = delete;
  CDocument& operator=(const CDocument&) = delete;

  const std::string& GetTitle() const { return m_title; }
  virtual void SetTitle(const std::string& title);
  const std::string& GetPathName() const { return m_pathName; }
  // The title becomes the file's name.
  void SetPathName(const std::string& path, bool addToRecentFiles = true);
  bool IsModified() const { return m_modified; }
  void SetModifiedFlag(bool modified = true) { m_modified = modified; }
  CDocTemplate* GetDocTemplate() const { return m_template; }
  void SetDocTemplate(CDocTemplate* docTemplate) { m_template = docTemplate; }
  // The program the document reports to: its template's host, null without one.
  CDocumentHost* GetHost() const;
  // The main window the document's windows are shown in: its host's; null without one.
  CMDIFrameWnd* GetMainFrame() const;

  const std::vector<CView*>& GetViews() const { return m_views; }
  void AddView(CView* view);
  void RemoveView(CView* view);
  void UpdateAllViews(CView* sender, std::intptr_t hint = 0);
  // The frames' titles: the document's title, with ":n" when it has more than one window.
  void UpdateFrameCounts();

  virtual bool OnNewDocument();
  virtual bool OnOpenDocument(const std::string& path);
  virtual bool OnSaveDocument(const std::string& path);
  // Closes every window of the document, then deletes it when it deletes itself.
  virtual void OnCloseDocument();
  virtual void DeleteContents() {}
  // Reads or writes the document through the archive; throws on failure.
  virtual void Serialize(CArchive& archive) {}
  virtual void ReportSaveLoadException(const std::string& path, const std::exception* e, bool saving);
  virtual void OnChangedViewList();
  // Asks "Save changes to <title>?" for a modified document: Yes saves, No drops the changes,
  // Cancel keeps the document open (false).
  virtual bool SaveModified();
  // The last window of a document may only close when SaveModified agrees.
  virtual bool CanCloseFrame(CMDIChildWnd* frame);
  // Saves under the path, or asks for one when it is empty.
  bool DoSave(const std::string& path);
  bool DoFileSave();
  // Whether the path names the document's file: the file read or saved here, by whatever name, or
  // a file put in its place since (the same name in the same folder, each known by its identity).
  bool IsDocumentFile(const std::string& path) const;
  // Asked when a save is about to replace the document's file and finds that file no longer what it
  // was when it was read or saved here: whether the user agrees to replace it (the default is No).
  bool AskToReplaceChangedFile(const std::string& path) const;
  // The new file of a save beside the one it is to replace, read as it is written: empty when it may
  // replace it, else the reason why not. Called on a thread of its own while the file is written;
  // the document's own model stays as it is meanwhile. Nothing is checked here.
  virtual std::string CheckSavedFile(const platform::CGrowingFile& newFile) { return std::string(); }

  static constexpr const char* kSaveQuestion = "Save changes to %s?";
  // Asked, just before a save replaces the document's file, when that file was written or replaced
  // since it was read or saved here (by another window of the program, or another program); %s is
  // the file's name.
  static constexpr const char* kChangedOnDiskQuestion = "%s was changed on disk since it was opened. Replace it?";

protected:
  bool m_autoDelete = true;

private:
  std::string m_title;
  std::string m_pathName;
  // The document's file as it was read or last saved.
  std::optional<platform::FileIdentity> m_fileStamp;
  bool m_modified = false;
  CDocTemplate* m_template = nullptr;
  std::vector<CView*> m_views;
};
