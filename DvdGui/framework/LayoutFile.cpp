#include "DvdGui/framework/LayoutFile.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>

#include "DvdGui/framework/DockPaneFrame.h"
#include "controls/MessageBox.h"

namespace {
constexpr const char* kSaveFailed = "Layout save failed";
constexpr const char* kLoadFailed = "Layout load failed";
}  // namespace

std::vector<std::uint8_t> CLayoutFile::Build(const std::vector<CDockPaneFrame*>& frames) {
  std::vector<std::uint8_t> bytes(std::begin(kTag), std::end(kTag));
  for (CDockPaneFrame* frame : frames)
    if (!frame->WriteLayout(bytes)) break;
  return bytes;
}

bool CLayoutFile::Write(const std::string& path, const std::vector<CDockPaneFrame*>& frames, std::string* error) {
  std::vector<std::uint8_t> bytes = Build(frames);
  QSaveFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())) !=
          static_cast<qint64>(bytes.size()) ||
      !file.commit()) {
    if (error) *error = file.errorString().toStdString();
    file.cancelWriting();
    return false;
  }
  return true;
}

CLayoutFile::CResult CLayoutFile::Read(const std::string& path, const std::vector<CDockPaneFrame*>& frames) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) return kFailed;
  if (static_cast<std::uint64_t>(file.size()) > kMaxFileSize) return kWrongFormat;
  QByteArray data = file.readAll();
  return Apply(std::vector<std::uint8_t>(data.begin(), data.end()), frames);
}

CLayoutFile::CResult CLayoutFile::Apply(const std::vector<std::uint8_t>& bytes,
                                        const std::vector<CDockPaneFrame*>& frames) {
  if (bytes.size() < sizeof kTag || !std::equal(std::begin(kTag), std::end(kTag), bytes.begin())) return kWrongFormat;
  // Every block is parsed and matched to its frame before any frame changes.
  std::vector<CLayoutBlock> blocks(frames.size());
  std::size_t pos = sizeof kTag;
  for (std::size_t i = 0; i < frames.size(); ++i)
    if (!CDockPaneFrame::ParseLayoutBlock(bytes, pos, &blocks[i]) || blocks[i].profile != frames[i]->GetProfile())
      return kFailed;
  // Then all are applied, and saved only when every one loaded; otherwise each frame gets its
  // arrangement from before back and nothing is saved.
  std::vector<std::vector<std::uint8_t>> before;
  for (CDockPaneFrame* frame : frames) before.push_back(frame->GetBarState());
  std::size_t applied = 0;
  while (applied < frames.size() && frames[applied]->ApplyLayoutBlock(blocks[applied], false)) ++applied;
  if (applied < frames.size()) {
    for (std::size_t i = 0; i < applied; ++i) frames[i]->SetBarState(before[i]);
    return kFailed;
  }
  for (std::size_t i = 0; i < frames.size(); ++i)
    if (blocks[i].state && !blocks[i].state->empty()) frames[i]->SaveLayout();
  return kLoaded;
}

bool CLayoutFile::Load(const std::string& path, const std::vector<CDockPaneFrame*>& frames) {
  switch (Read(path, frames)) {
    case kLoaded: return true;
    case kWrongFormat: CMessageBox::Show("Wrong file format"); return false;
    default: CMessageBox::Show(kLoadFailed, kLoadFailed, platform::MessageBoxIcon::Error); return false;
  }
}

bool CLayoutFile::Save(const std::string& path, const std::vector<CDockPaneFrame*>& frames) {
  std::string error;
  if (Write(path, frames, &error)) return true;
  CMessageBox::Show(error.empty() ? "Unknown exception caught" : error, kSaveFailed, platform::MessageBoxIcon::Error);
  return false;
}
