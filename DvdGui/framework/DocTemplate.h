#pragma once
// The one kind of document the program opens: which document, frame and view classes make up a
// project window, the strings that name it, and the documents of that kind now open.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CDocument;
class CDocumentHost;
class CMDIChildWnd;
class CView;

class CDocTemplate {
public:
  // The fields of the document string, in its order.
  enum DocStringIndex {
    kWindowTitle = 0,
    kDocName = 1,
    kFileNewName = 2,
    kFilterName = 3,
    kFilterExt = 4,
    kRegFileTypeId = 5,
    kRegFileTypeName = 6,
  };
  using DocumentFactory = std::function<CDocument*()>;
  using FrameFactory = std::function<CMDIChildWnd*()>;
  using ViewFactory = std::function<CView*()>;

  CDocTemplate(std::uint32_t resourceId, const std::string& docString, DocumentFactory document,
               FrameFactory frame, ViewFactory view);
  ~CDocTemplate();
  CDocTemplate(const CDocTemplate&) = delete;
  CDocTemplate& operator=(const CDocTemplate&) = delete;

  std::uint32_t GetResourceId() const { return m_resourceId; }
  std::string GetDocString(DocStringIndex index) const;
  // The program the template's documents and windows report to (null: none).
  void SetHost(CDocumentHost* host) { m_host = host; }
  CDocumentHost* GetHost() const { return m_host; }

  // A new document with a window. An empty path makes a new project titled "project1",
  // "project2"...; otherwise the file is read. Null when that fails (the window goes away again).
  CDocument* OpenDocumentFile(const std::string& path, bool makeVisible = true);
  // One more window (frame and view) for the document.
  CMDIChildWnd* CreateNewFrame(CDocument* document, CMDIChildWnd* other);
  void InitialUpdateFrame(CMDIChildWnd* frame, CDocument* document, bool makeVisible = true);
  void SetDefaultTitle(CDocument* document);
  // A new document of the template titled by SetDefaultTitle, without a window.
  CDocument* CreateNewDocument();
  // A new project that is discarded (a failed import or merge) gives its number back, so the next
  // one gets it.
  void ReturnDefaultTitle(CDocument* document);

  const std::vector<CDocument*>& GetDocuments() const { return m_documents; }
  void AddDocument(CDocument* document);
  void RemoveDocument(CDocument* document);

private:
  std::uint32_t m_resourceId;
  std::vector<std::string> m_strings;
  DocumentFactory m_createDocument;
  FrameFactory m_createFrame;
  ViewFactory m_createView;
  CDocumentHost* m_host = nullptr;
  std::vector<CDocument*> m_documents;
  int m_untitledCount = 0;
};
