#pragma once
// What the "Audio Tracks" and "SubPicture Tracks" panes of a domain view share: the domain's
// attribute records of one kind as track rows, under each the streams the domain's PGCs map the track
// to, with every stream's size in the domain's material. While only the preliminary scan has run the
// sizes are estimates ("(est)"); the exact scan is started and stopped here, and two timers follow
// the scans (200 ms refresh with a spinning mark while one runs, a 1000 ms watch otherwise). The
// records are added, edited, deleted, disabled in every PGC, copied and pasted as undoable changes.
//
// The owner hears of a selected stream row (TLN_SELCHANGED, see CTracksViewNotify); a track row
// names no stream, so nothing is sent for it.
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DVD/edit/StreamOperations.h"
#include "DVD/node/DvdNode.h"
#include "DVD/node/NodeRef.h"
#include "DVD/vob/ScanWatch.h"
#include "DvdGui/common/ProjectViewState.h"
#include "controls/ImageList.h"
#include "controls/NotifyReceiver.h"

class CAngleBlockList;
class CPgc;
class CStreamSet;
class CTreeListCtrl;
class CTreeListItem;
class QMenu;

// The selection notice: two values whose order the pane's kind gives (see the derived panes).
struct CTracksViewNotify {
  NMHDR hdr;
  std::int32_t first = 0;
  std::int32_t second = 0;
};

class CTracksView : public QWidget, public CNotifyReceiver {
public:
  struct Kind {
    const char* name;
    std::uint32_t listId;
    std::uint32_t streams;  // stream numbers 0 to streams - 1
    const char* widthSettings[3];
    std::uint8_t field;     // the track field of a stream set reference
    int firstId;            // disable; then search, refresh, delete, add, edit (first - 1), copy, paste
    const char* disableText;
    TrackKind track;        // what the model's track edits work on
    bool refreshAfterSearch;  // the search command refreshes the sizes at once
  };
  // Command ids relative to the kind's first id.
  enum : int { kEdit = -1, kDisable = 0, kSearch = 1, kRefresh = 2, kDelete = 3, kAdd = 4, kCopy = 5, kPaste = 6 };

  ~CTracksView() override;

  bool Create(const std::string& name, std::uint32_t id, QWidget* parent, QWidget* owner);
  void SetBlocks(CAngleBlockList* list, const CListViewStateEx* state);
  CAngleBlockList* GetBlocks() const { return m_blocks; }
  CListViewStateEx GetViewState() const;
  void SetViewState(const CListViewStateEx& state);
  bool IsSameViewState(const CListViewStateEx& a, const CListViewStateEx& b) const { return ViewStatesEqual(a, b); }
  void SelectLocation(const CFieldRef& where);
  void StopSearchTimer();
  void SetListFont(const QFont* font);

  // The pop-up menu with the current row (none: beside the rows); null without a block list.
  std::unique_ptr<QMenu> BuildContextMenu(CTreeListItem* current);
  // Runs a command (its id as the menu carries it) on the current row.
  void OnCommand(int id);
  // Runs the size refresh; true while a scan is going on.
  bool RefreshSizes();
  bool AreSizesExact() const { return m_sizesExact; }
  bool IsRefreshTimerActive() const { return m_refreshTimer.isActive(); }
  bool IsWatchTimerActive() const { return m_watchTimer.isActive(); }
  // The most tracks the domain may hold.
  std::uint32_t GetTrackLimit() const;

  CTreeListCtrl* GetList() const { return m_list; }
  std::intptr_t OnNotify(std::uintptr_t id, NMHDR* header) override;

protected:
  explicit CTracksView(const Kind& kind);

  virtual std::uint32_t GetRecordCount(const CStreamSet& streams) const = 0;
  virtual std::uint32_t GetRecordLimit(const CStreamSet& streams) const = 0;
  virtual std::string TrackInfo(const CStreamSet& streams, std::uint32_t track) const = 0;
  virtual std::string StreamIdText(const CStreamSet& streams, std::uint32_t track, std::uint32_t stream) const = 0;
  // Adds the streams the PGC maps the track to (bit n for stream n).
  virtual std::uint32_t TrackStreams(const CPgc& pgc, const CStreamSet& streams, std::uint32_t track) const = 0;
  virtual std::uint64_t StreamSize(std::uint32_t stream, bool& exact) const = 0;
  // Runs the attribute dialog on a copy of the record (null: a cleared one); true after OK, with the
  // dialog's record in out.
  virtual bool RunAttributesDialog(const std::uint8_t* record, std::vector<std::uint8_t>& out) = 0;
  virtual const std::uint8_t* RecordBytes(const CStreamSet& streams, std::uint32_t track) const = 0;
  virtual void Copy(const CStreamSet& streams) const = 0;
  virtual bool HasCopy() const = 0;
  // The two values of the selection notice of a stream row.
  virtual void NoticeValues(std::uint32_t track, std::uint32_t stream, CTracksViewNotify& notice) const = 0;

  CNodeRef<CAngleBlockList> m_blocks;
  // The scan state of the data sets m_blocks plays, made again with every SetBlocks.
  CScanWatch m_scans;

  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void Fill();
  void StartTimers(bool searching);
  void OnRefreshTimer();
  void OnWatchTimer();
  int CurrentTrack() const;
  CStreamSet* Streams() const;
  bool IsEditable() const;
  // The PGCs of the domain's container, each once.
  std::vector<const CPgc*> ContainerPgcs() const;
  std::string SizeText(std::uint64_t bytes) const;
  void Finish();

  void OnDisable();
  void OnDelete();
  void OnAdd();
  void OnEdit();
  void OnPaste();
  void OnSearch();

  const Kind& m_kind;
  CTreeListCtrl* m_list = nullptr;
  CImageList m_images;
  QWidget* m_owner = nullptr;
  CTreeListItem* m_current = nullptr;
  bool m_sizesExact = true;
  int m_frame = 0;
  QTimer m_refreshTimer;
  QTimer m_watchTimer;
};
