#pragma once
// What the "Audio Tracks" and "SubPicture Tracks" panes of a PGC view share: a row per track the
// domain defines or the PGC enables, the streams the PGC's control entry chooses next to the
// attributes the domain gives the track, tracks disabled and one track's stream choice edited in its
// dialog, each as an undoable change of the PGC. A track the PGC enables but the domain does not
// define is red with the checker's message. The owner hears of the selected track (TLN_SELCHANGED
// with the track number, -1 for none).
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DVD/node/DvdNode.h"
#include "DVD/node/NodeRef.h"
#include "DvdGui/common/ProjectViewState.h"
#include "controls/NotifyReceiver.h"

class CAngleBlockList;
class CPgc;
class CTreeListCtrl;
class CTreeListItem;
class QMenu;

class CPgcTrackView : public QWidget, public CNotifyReceiver {
public:
  // What tells the two panes apart.
  struct Kind {
    const char* name;
    std::uint32_t listId;
    std::uint32_t tracks;           // control entries of a PGC
    const char* streamsCaption;
    const char* notUsed;
    const char* widthSettings[2];
    PgcField field;                 // the track field of a PGC reference
    int disableId, editId, selectAllId;
    bool keepStateWithoutOne;       // SetNode without a state keeps the selection and scroll position
  };

  ~CPgcTrackView() override;

  bool Create(const std::string& name, std::uint32_t id, QWidget* parent, QWidget* owner);
  void SetNode(CPgc* pgc, const CListViewState* state);
  CPgc* GetNode() const { return m_pgc; }
  CListViewState GetViewState() const;
  void SetViewState(const CListViewState& state);
  bool IsSameViewState(const CListViewState& a, const CListViewState& b) const { return ViewStatesEqual(a, b); }
  void SelectLocation(const CFieldRef& where);
  void SetListFont(const QFont* font);

  // The pop-up menu (none when no PGC is shown or it is not editable); the current row is the first
  // selected row.
  std::unique_ptr<QMenu> BuildContextMenu();
  void OnDisable();
  void OnEdit();
  void OnSelectAll();

  CTreeListCtrl* GetList() const { return m_list; }
  std::intptr_t OnNotify(std::uintptr_t id, NMHDR* header) override;

protected:
  explicit CPgcTrackView(const Kind& kind);

  // The domain's attribute records of this kind.
  virtual std::uint32_t GetRecordCount(const CAngleBlockList& list) const = 0;
  virtual bool IsAvailable(std::uint32_t track) const = 0;
  virtual std::string StreamsText(std::uint32_t track, const CAngleBlockList& list) const = 0;
  // The Info column for a track the domain defines.
  virtual std::string InfoText(std::uint32_t track, const CAngleBlockList& list) const = 0;
  virtual std::string UndefinedInfoText() const = 0;
  // The model's operation that disables the tracks (empties their entries).
  virtual bool DisableTracks(const std::vector<std::uint32_t>& tracks) = 0;
  // Runs the stream choice dialog for the track and keeps its result; true after OK.
  virtual bool RunEditDialog(std::uint32_t track, const CAngleBlockList& list) = 0;
  // The model's operation that writes the kept result into the track's entry.
  virtual bool ApplyEdit(std::uint32_t track) = 0;

  CNodeRef<CPgc> m_pgc;

  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void Fill();
  int CurrentTrack() const;
  std::vector<std::uint32_t> SelectedTracks() const;
  void NotifyOwner(std::int32_t value);
  // Runs an edit of the model and shows its result with the selection and scroll position kept.
  void RunEdit(const std::function<bool()>& edit);

  const Kind& m_kind;
  CTreeListCtrl* m_list = nullptr;
  QWidget* m_owner = nullptr;
  CTreeListItem* m_current = nullptr;
  bool m_quiet = false;
};
