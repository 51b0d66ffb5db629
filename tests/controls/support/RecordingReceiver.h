/*
 * Stands in for a control's parent window. OnNotify copies the fields of each record into a
 * RecordedNotice, stores it and then asks the answer script for the result, so a test can both
 * check what was sent and steer the control.
 */
#pragma once
// A parent window that records every notice a control sends it and answers from a script.
#include <QWidget>
#include <functional>
#include <vector>

#include "controls/NotifyReceiver.h"
#include "controls/TreeListCtrl.h"

struct RecordedNotice {
  int code;
  CTreeListItem* item;  // NMTREELIST item, or the drag record's target
  int column;
  int value1;
  int value2;
  CTreeListCtrl* source;  // drag records only
  QWidget* from;
};

class RecordingReceiver : public QWidget, public CNotifyReceiver {
public:
  RecordingReceiver() { resize(400, 300); }
  std::intptr_t OnNotify(std::uintptr_t, NMHDR* record) override {
    RecordedNotice n{record->code, nullptr, 0, 0, 0, nullptr, record->window};
    // The drag codes run downwards, from TLN_DRAGENTER to TLN_DROP. The code alone tells which
    // structure the record really is, so it must be tested before the cast.
    const bool drag = record->code == TLN_BEGINDRAG || (record->code <= TLN_DRAGENTER && record->code >= TLN_DROP);
    if (drag) {
      auto* d = reinterpret_cast<NMTREELISTDRAG*>(record);
      n.source = d->source;
      n.item = d->target;
    } else if (record->code != 2136) {
      auto* t = reinterpret_cast<NMTREELIST*>(record);
      n.item = t->item;
      n.column = t->column;
      n.value1 = t->value1;
      n.value2 = t->value2;
    }
    // Stored before the script runs, so the script already finds the current notice in the list.
    notices.push_back(n);
    return answer ? answer(n) : 0;
  }
  std::vector<int> Codes() const {
    std::vector<int> codes;
    for (const RecordedNotice& n : notices) codes.push_back(n.code);
    return codes;
  }
  void Clear() { notices.clear(); }

  std::vector<RecordedNotice> notices;
  std::function<int(const RecordedNotice&)> answer;
};
