#include "DvdGui/framework/LayoutFile.h"

#include <algorithm>
#include <cerrno>

#include "DvdGui/framework/DockPaneFrame.h"
#include "Shared/FileFailure.h"
#include "controls/MessageBox.h"
#include "platform/File.h"
#include "platform/ReplacingFile.h"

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
  const std::vector<std::uint8_t> bytes = Build(frames);
  // A replacing file: a failed write leaves the old file, and a FIFO, a socket or a device named as
  // the target is refused, neither written into, waited on nor replaced.
  if (platform::ReplaceFileContents(path, bytes.data(), bytes.size())) return true;
  if (error) *error = path + ": " + FileFailureReason(path, errno);
  return false;
}

CLayoutFile::CResult CLayoutFile::Read(const std::string& path, const std::vector<CDockPaneFrame*>& frames) {
  // Only a regular file is read: a FIFO no one writes is refused at once instead of blocking the
  // window, and a file larger than any layout (EFBIG) is no layout file.
  std::string text;
  if (!platform::ReadSmallFile(path, kMaxFileSize, text)) return errno == EFBIG ? kWrongFormat : kFailed;
  return Apply(std::vector<std::uint8_t>(text.begin(), text.end()), frames);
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
