#pragma once
// The window a block strip reports to in the tests: it counts the selection notices, can refuse a
// change, and, attached to a disc, does what the views and the document do around an edit: stops
// every thumbnail worker on the begin notice, keeps the labels and the opened nodes, and gives the
// strip the list's blocks again (with its view state) after the change.
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QWidget>

#include <set>
#include <string>
#include <vector>

#include "DVD/node/DvdChange.h"
#include "DVD/tree/Dvd.h"
#include "DVD/vob/AngleBlock.h"
#include "DvdGui/mediaviews/AngleBlockListExView.h"
#include "Shared/Callback.h"
#include "controls/NotifyReceiver.h"

namespace mediatest {

// The indexes of the strip's selected blocks.
inline std::set<int> SelectedBlocks(const CAngleBlockListExView& strip) {
  std::set<int> out;
  for (int i = 0; i < strip.GetBlockCount(); ++i)
    if (strip.IsItemSelected(i)) out.insert(i);
  return out;
}

// How many of the strip's blocks have their thumbnail.
inline int ReadyThumbnails(const CAngleBlockListExView& strip) {
  int ready = 0;
  for (int i = 0; i < strip.GetBlockCount(); ++i) ready += strip.GetRecord(i)->ready.load() != 0;
  return ready;
}

// Whether the VOBU each made thumbnail shows has reached its block's first cell.
inline bool ThumbnailVobusStored(const CAngleBlockListExView& strip) {
  for (int i = 0; i < strip.GetBlockCount(); ++i) {
    const BlockThumbnail& record = *strip.GetRecord(i);
    if (record.ready.load() && record.storedVobu != record.vobu.load()) return false;
  }
  return true;
}

// Runs the event loop until the strip's pass ended with every thumbnail made (false after two
// minutes). The end of the pass reaches the interface thread just after the worker stops, and
// stores the chosen VOBUs in the cells then: that is waited for too (for a second at most, as a
// strip whose model moved stores none).
inline bool WaitForThumbnails(const CAngleBlockListExView& strip) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < 120000) {
    QApplication::processEvents();
    if (!strip.IsPassActive() && ReadyThumbnails(strip) == strip.GetBlockCount()) {
      static_cast<void>(QTest::qWaitFor([&] { return ThumbnailVobusStored(strip); }, 1000));
      return true;
    }
    QTest::qWait(20);
  }
  return false;
}

// Runs the event loop until the strip's pass ended with every thumbnail around its view made (false
// after two minutes): a strip of more blocks than it keeps decodes only those.
inline bool WaitForThumbnailsInView(const CAngleBlockListExView& strip) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < 120000) {
    QApplication::processEvents();
    const CThumbnailWindow window = strip.GetThumbnailWindow();
    bool made = !strip.IsPassActive();
    for (int i = window.low; made && i <= window.high; ++i) made = strip.GetRecord(i)->ready.load() != 0;
    if (made) return true;
    QTest::qWait(20);
  }
  return false;
}

class CStripHost : public QWidget, public CNotifyReceiver {
public:
  CStripHost() : m_callback(this, &CStripHost::OnChange) {}

  void Attach(CDvd& dvd, CAngleBlockListExView& strip, CAngleBlockList& list) {
    m_strip = &strip;
    m_list = &list;
    dvd.SetChangeListener(&m_callback);
  }
  std::intptr_t OnNotify(std::uintptr_t, NMHDR* header) override {
    if (header->code == CSelectionModel::kNotifyChanged) {
      ++changed;
      lastVobu = reinterpret_cast<const NMBLOCKSTRIP*>(header)->vobu;
    }
    if (header->code == CSelectionModel::kNotifyChanging && refuse) return -1;
    return 0;
  }
  std::int64_t OnChange(CDvdChange* change) {
    if (change->kind == CHANGE_BEGIN) {
      CAngleBlockListExView::StopAllThumbnails();
      labels.push_back(change->label);
    }
    if (change->kind == CHANGE_OPEN_NODE) opened.push_back(change->destination.m_node);
    if (change->kind != CHANGE_END || !m_strip) return 0;
    CDynArray<CAngleBlock*> blocks;
    m_list->GetBlocks(blocks);
    const CAngleBlockListExViewState state = m_strip->GetViewState();
    m_strip->SetBlocks(&blocks, &state);
    return 0;
  }

  int changed = 0;
  int lastVobu = -1;  // the VOBU the last change of selection named
  bool refuse = false;
  std::vector<std::string> labels;
  std::vector<CDvdNode*> opened;

private:
  CAngleBlockListExView* m_strip = nullptr;
  CAngleBlockList* m_list = nullptr;
  CMemberCallback<CDvdChange*, CStripHost> m_callback;
};

}  // namespace mediatest
