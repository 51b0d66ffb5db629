#pragma once
// What the tests of the cell view and its hosts share: a preview port that answers at once on the
// calling thread with frames of a chosen size, and the cells of the test discs.
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <dvdread/nav_read.h>

#include <gtest/gtest.h>

#include "DVD/tree/Dvd.h"
#include "DVD/tree/Vmg.h"
#include "DVD/tree/Vts.h"
#include "DVD/vob/AngleBlock.h"
#include "DVD/vob/VobCell.h"
#include "DvdGui/common/PopupMenus.h"
#include "DvdGui/mediaviews/CellView.h"
#include "DvdGui/mediaviews/PreviewPort.h"
#include "Shared/MessageSink.h"
#include "media/ImageBuffer.h"
#include "tests/DvdGui/ServicesTestSupport.h"
#include "tests/support/TestSupport.h"

namespace mediatest {

// A player without threads: Seek shows a grey frame at once (event 2), Play and Pause report
// events 4 and 3, Close event 1, all on the caller's thread.
class CFakePort : public CPreviewPort {
public:
  bool Open(CByteStream* source, bool, const std::uint8_t palette[64], CPlayerEventSink* sink) override {
    ++opens;
    if (!source || !openSucceeds) return false;
    std::memcpy(lastPalette, palette, 64);
    m_sink = sink;
    return true;
  }
  bool Close() override {
    CPlayerEventSink* sink = m_sink;
    m_sink = nullptr;
    m_playing = false;
    if (sink) Send(sink, kPlayerEventClosed);
    return true;
  }
  std::int64_t Seek(std::int64_t position) override {
    seeks.push_back(position);
    m_position = position;
    if (!m_sink) return position;
    CImageBuffer frame;
    frame.SetFormat(width, height, kFormatYuv420, kFrameProgressive);
    std::memset(frame.GetData(), 128, frame.GetImageSize());
    CPlayerEvent event{kPlayerEventFrame, reinterpret_cast<std::int64_t>(&frame), 0};
    m_sink->Invoke(&event);
    return position;
  }
  void Play() override {
    m_playing = true;
    if (m_sink) Send(m_sink, kPlayerEventStarted);
  }
  void Pause() override {
    m_playing = false;
    if (m_sink) Send(m_sink, kPlayerEventStopped);
  }
  void SelectAudioStream(std::uint8_t, std::uint8_t) override {}
  void SelectSubpictureStream(std::uint8_t) override {}
  bool IsPlaying() const override { return m_playing; }
  std::uint32_t GetFrameWidth() const override { return m_sink ? width : 0; }
  std::uint32_t GetFrameHeight() const override { return m_sink ? height : 0; }
  std::int64_t GetPicturePosition() const override { return m_position; }
  std::uint8_t GetAudioStreamId() const override { return 0x80; }
  std::uint8_t GetAudioSubstreamId() const override { return 0; }
  std::int32_t GetSubpictureSubstreamId() const override { return 0x20; }

  // Ends the stream as the player does at its end.
  void EndOfStream() {
    if (m_sink) Send(m_sink, kPlayerEventEndOfStream);
  }

  std::uint32_t width = 720;
  std::uint32_t height = 576;
  bool openSucceeds = true;
  int opens = 0;
  std::vector<std::int64_t> seeks;
  std::uint8_t lastPalette[64] = {};

private:
  static void Send(CPlayerEventSink* sink, std::int32_t code) {
    CPlayerEvent event{code, 0, 0};
    sink->Invoke(&event);
  }
  CPlayerEventSink* m_sink = nullptr;
  bool m_playing = false;
  std::int64_t m_position = 0;
};

inline std::unique_ptr<CDvd> ImportDisc(const std::string& disc) {
  auto dvd = std::make_unique<CDvd>();
  CMessageSink sink;
  if (!dvd->ImportFolder(sink, testsupport::DiscDir(disc).string(), nullptr)) return nullptr;
  return dvd;
}

// The first cell of a domain's blocks that the test accepts.
template <typename Test>
CVobCell* FindCell(CAngleBlockList& blocks, Test test) {
  for (std::uint32_t b = 0; b < blocks.GetBlockCount(); ++b)
    for (CVobCell* cell : blocks.GetBlock(b)->GetCells())
      if (test(*cell)) return cell;
  return nullptr;
}

// The highlight of the first NAV pack of a menu VOB, as libdvdread reads it.
inline pci_t FirstMenuPci(const std::filesystem::path& vob) {
  pci_t pci{};
  std::vector<std::uint8_t> bytes = testsupport::ReadFileBytes(vob);
  if (bytes.size() >= 2048) navRead_PCI(&pci, bytes.data() + 0x2D);
  return pci;
}

// Runs a modal dialog's answer once the dialog is up (a pop-up menu may come first).
inline void Answer(const char* name, std::function<void(QDialog&)> answer, int tries = 200) {
  QTimer::singleShot(10, [name, answer, tries] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog && tries > 0) return Answer(name, answer, tries - 1);
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->objectName().toStdString(), name);
    answer(*dialog);
  });
}

// Runs drive once a pop-up window of type T (one with its own modal loop) is up.
template <typename T>
void WhenUp(std::function<void(T&)> drive, int tries = 500) {
  QTimer::singleShot(10, [drive, tries] {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* popup = dynamic_cast<T*>(widget); popup && popup->IsInModalLoop() && popup->isVisible())
        return drive(*popup);
    if (tries > 0) WhenUp<T>(drive, tries - 1);
  });
}

// Chooses the entry of the pop-up menu that is about to open.
inline void Choose(int id) {
  QTimer::singleShot(0, [id] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    for (QAction* action : menu->actions())
      if (GetMenuCommandId(action) == id) {
        if (!action->isEnabled()) {
          ADD_FAILURE() << "entry " << id << " is disabled";
          menu->close();
          return;
        }
        menu->setActiveAction(action);
        QTest::keyClick(menu, Qt::Key_Return);
        return;
      }
    menu->close();
    FAIL() << "no entry " << id;
  });
}

// Answers the file dialogs of the views with one path while it exists.
class FileAnswer : public testsupport::ServiceValue<CAppServices::FileNamePrompter> {
public:
  explicit FileAnswer(std::string path)
      : ServiceValue(&CAppServices::fileNamePrompter, [path](const std::string&, bool) { return path; }) {}
};

// Every file of a folder by name.
using FolderFiles = std::map<std::string, std::vector<std::uint8_t>>;
inline FolderFiles FolderBytes(const std::filesystem::path& folder) {
  FolderFiles files;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    files[entry.path().filename().string()] = testsupport::ReadFileBytes(entry.path());
  return files;
}

// Exports a copy of the disc into folder (emptied first) and returns the files written.
inline FolderFiles ExportCopy(const CDvd& dvd, const std::filesystem::path& folder) {
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  CDvd copy(dvd);
  CMessageSink sink;
  EXPECT_TRUE(copy.ExportFolder(sink, folder.string(), false, nullptr, true));
  return FolderBytes(folder);
}

// Runs the calls the player's events posted to the interface thread.
inline void Drain() { QApplication::processEvents(); }

// A pop-up's preview shown whole: the play buttons and a scroll bar beside them lie inside the
// picture's view, and the view inside the pop-up.
inline void ExpectPreviewControlsWhole(const QWidget& popup, const CCellView* view) {
  ASSERT_NE(view, nullptr);
  const QRect buttons = view->GetControl(CCellView::kGotoStartId)->geometry().united(
      view->GetControl(CCellView::kGotoEndId)->geometry());
  EXPECT_TRUE(view->rect().contains(buttons))
      << buttons.right() << "," << buttons.bottom() << " in " << view->width() << "x" << view->height();
  EXPECT_GE(view->GetScrollBar()->width(), CCellView::kWholeScrollBarWidth);
  const QRect shown(view->mapTo(&popup, QPoint(0, 0)), view->size());
  EXPECT_TRUE(popup.rect().contains(shown))
      << shown.right() << "," << shown.bottom() << " in " << popup.width() << "x" << popup.height();
}

}  // namespace mediatest
