#pragma once
// The base of the program's custom-drawn controls: a buffered window with a fixed order of hooks.
// Creation makes the children (Initialize) and renders (Render); every size change renders again;
// enabling is passed on (OnEnableChanged). The background stage is told to the parent and reflected
// back to the control (OnCustomDraw), which may choose the brush the background is filled with.
#include <string>

#include "controls/BufferedWnd.h"

class CCustomDrawCtrl : public CBufferedWnd {
public:
  static constexpr std::uint32_t kVisible = 0x10000000;  // window style: shown once created

  CCustomDrawCtrl();
  ~CCustomDrawCtrl() override;

  virtual bool Create(const std::string& windowName, std::uint32_t style, const QRect& rect, QWidget* parent,
                      std::uint32_t id, void* param = nullptr);
  virtual bool CreateEx(std::uint32_t exStyle, const std::string& windowName, std::uint32_t style, const QRect& rect,
                        QWidget* parent, std::uint32_t id, void* param = nullptr);
  // Place the children for the current size and redraw the background (as a rule DrawBackground,
  // then update()).
  virtual void Render() {}
  // Create the children; called once during creation.
  virtual void Initialize() {}
  virtual void OnEnableChanged(bool enabled) {}
  // The background stage reflected from the parent; a brush set on dc fills the background.
  virtual void OnCustomDraw(int stage, QPainter* dc) {}
  // Fills the background with the brush the background stage leaves on the painter (white by default).
  void DrawBackground() override;

protected:
  bool OnReflectedDraw(NMBUFFERDRAW* record) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  bool m_created = false;
};
