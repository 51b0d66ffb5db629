/*
 * Builds documents with their frames and views from three factories and keeps a list of the open
 * ones. OpenDocumentFile runs the whole sequence: create and register the document, give it a
 * window, load or initialise it, then do the first view update. The list holds plain pointers, and
 * the destructor detaches the documents without deleting them.
 */
#include "DvdGui/framework/DocTemplate.h"

#include <algorithm>

#include "DvdGui/framework/Document.h"
#include "DvdGui/framework/DocumentHost.h"
#include "DvdGui/framework/MDIChildWnd.h"
#include "DvdGui/framework/View.h"

CDocTemplate::CDocTemplate(std::uint32_t resourceId, const std::string& docString, DocumentFactory document,
                           FrameFactory frame, ViewFactory view)
    : m_resourceId(resourceId),
      m_createDocument(std::move(document)),
      m_createFrame(std::move(frame)),
      m_createView(std::move(view)) {
  // Splits at each newline and keeps empty fields, so positions match DocStringIndex:
  // "\nproject\nNew" gives "", "project" and "New", with kDocName at 1.
  std::size_t start = 0;
  for (;;) {
    std::size_t end = docString.find('\n', start);
    m_strings.push_back(docString.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

CDocTemplate::~CDocTemplate() {
  // Documents still listed may outlive the template, so their pointer back to it is cleared.
  for (CDocument* document : m_documents) document->SetDocTemplate(nullptr);
}

std::string CDocTemplate::GetDocString(DocStringIndex index) const {
  auto i = static_cast<std::size_t>(index);
  return i < m_strings.size() ? m_strings[i] : std::string();
}

void CDocTemplate::AddDocument(CDocument* document) {
  m_documents.push_back(document);
  document->SetDocTemplate(this);
}

void CDocTemplate::RemoveDocument(CDocument* document) {
  m_documents.erase(std::remove(m_documents.begin(), m_documents.end(), document), m_documents.end());
}

void CDocTemplate::SetDefaultTitle(CDocument* document) {
  document->SetTitle(GetDocString(kDocName) + std::to_string(++m_untitledCount));
}

void CDocTemplate::ReturnDefaultTitle(CDocument* document) {
  // Just the latest number can go back: with the count at 3, "project3" lowers it to 2, while
  // "project2" or a renamed document changes nothing.
  if (m_untitledCount > 0 && document->GetTitle() == GetDocString(kDocName) + std::to_string(m_untitledCount))
    --m_untitledCount;
}

CDocument* CDocTemplate::CreateNewDocument() {
  CDocument* document = m_createDocument();
  AddDocument(document);
  SetDefaultTitle(document);
  return document;
}

CMDIChildWnd* CDocTemplate::CreateNewFrame(CDocument* document, CMDIChildWnd* other) {
  CMDIChildWnd* frame = m_createFrame();
  CView* view = m_createView();
  frame->SetView(view);
  if (m_host) m_host->AddChildFrame(frame);
  document->AddView(view);
  return frame;
}

void CDocTemplate::InitialUpdateFrame(CMDIChildWnd* frame, CDocument* document, bool makeVisible) {
  if (CView* view = frame->GetActiveView()) view->OnInitialUpdate();
  if (makeVisible) frame->ActivateFrame();
  document->UpdateFrameCounts();
  if (m_host) m_host->OnUpdateFrameTitle();
}

CDocument* CDocTemplate::OpenDocumentFile(const std::string& path, bool makeVisible) {
  CDocument* document = m_createDocument();
  AddDocument(document);
  // The window exists before the content is loaded, so a failure has to take it down again.
  CMDIChildWnd* frame = CreateNewFrame(document, nullptr);
  bool ok;
  if (path.empty()) {
    SetDefaultTitle(document);
    ok = document->OnNewDocument();
  } else {
    ok = document->OnOpenDocument(path);
  }
  if (!ok) {
    // Taking the window away deletes the document with it.
    frame->DestroyWindow();
    return nullptr;
  }
  // The path is set only once reading has succeeded, and before the frame titles are refreshed.
  if (!path.empty()) document->SetPathName(path);
  InitialUpdateFrame(frame, document, makeVisible);
  return document;
}
