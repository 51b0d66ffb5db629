#pragma once
// The "Performance" page of the options: four of the Format page's switches (navigation errors,
// tree sizes, "Goto PGC" menu items, the PGCs using blocks), read when the page is made. The sheet
// does not show it and it writes nothing.
#include <QWidget>

class CSkinCheckBox;

class COptionsPerformancePage : public QWidget {
public:
  static constexpr const char* kCaption = "Performance";

  explicit COptionsPerformancePage(QWidget* parent = nullptr);

  CSkinCheckBox* GetCheckBox(int id) const;
  bool GetHighlightErrors() const { return m_highlightErrors; }
  bool GetShowSizes() const { return m_showSizes; }
  bool GetShowGotoPgc() const { return m_showGotoPgc; }
  bool GetShowPgcsUsingBlocks() const { return m_showPgcsUsingBlocks; }

private:
  bool m_highlightErrors;
  bool m_showSizes;
  bool m_showGotoPgc;
  bool m_showPgcsUsingBlocks;
  CSkinCheckBox* m_checks[4] = {};
};
