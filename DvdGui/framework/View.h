#pragma once
// A view: the widget that shows a document inside a frame. Commands reach the view first, then its
// document.
#include <QWidget>

#include <cstdint>

#include "DvdGui/framework/CmdTarget.h"

class CDocument;
class CMDIChildWnd;

class CView : public QWidget, public CCmdTarget {
public:
  explicit CView(QWidget* parent = nullptr);
  ~CView() override;

  CDocument* GetDocument() const { return m_document; }
  // The frame that holds the view, or null.
  CMDIChildWnd* GetParentFrame() const;

  virtual void OnInitialUpdate() { OnUpdate(nullptr, 0); }
  virtual void OnUpdate(CView* sender, std::intptr_t hint) { update(); }
  bool OnCmdMsg(std::uint32_t id, CCmdUI* ui) override;

private:
  friend class CDocument;
  CDocument* m_document = nullptr;
};
