#pragma once
// Layout files (*.LAY): the pane arrangement of a project view's docking pane frames, saved and
// loaded by the main frame's View > Layout commands. The file is the tag 102 (66 00 00 00) followed
// by one layout block per frame (DvdGui/framework/DockPaneFrame.h), in the frames' order ("CFRMPRGR0", then
// "CFRMPRGR1"). Loading parses every block first and applies nothing unless all of them are sound
// and name their frames; only then is each applied and saved.
#include <cstdint>
#include <string>
#include <vector>

class CDockPaneFrame;

class CLayoutFile {
public:
  static constexpr std::uint8_t kTag[4] = {0x66, 0x00, 0x00, 0x00};
  // Larger files are no layout files.
  static constexpr std::uint64_t kMaxFileSize = 16u << 20;

  enum CResult { kLoaded, kWrongFormat, kFailed };

  // Writes the tag and each frame's block through a replacing file (platform::ReplaceFileContents),
  // which takes the place of the file only when everything was written; false with the file and
  // the reason in *error.
  static bool Write(const std::string& path, const std::vector<CDockPaneFrame*>& frames, std::string* error);
  // The file's bytes in memory.
  static std::vector<std::uint8_t> Build(const std::vector<CDockPaneFrame*>& frames);
  // Reads a regular file only (platform::ReadSmallFile): a FIFO, a device or a folder fails at once.
  static CResult Read(const std::string& path, const std::vector<CDockPaneFrame*>& frames);
  static CResult Apply(const std::vector<std::uint8_t>& bytes, const std::vector<CDockPaneFrame*>& frames);

  // Read, with the user's boxes: "Wrong file format", or "Layout load failed".
  static bool Load(const std::string& path, const std::vector<CDockPaneFrame*>& frames);
  // Write, with the box "Layout save failed".
  static bool Save(const std::string& path, const std::vector<CDockPaneFrame*>& frames);
};
