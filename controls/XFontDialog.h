#pragma once
// The font dialog: a face list and a size list with a sample, nothing else (style, effects and
// colour are kept from the starting description). Filters can narrow the face list; a label in
// blue says "MONOSPACED" while the chosen face is of fixed pitch.
#include <QDialog>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "controls/LogFont.h"

class QLabel;
class QListWidget;

// What the dialog needs to know of an installed face in its regular rendering.
struct CFaceRecord {
  std::string name;
  bool italic = false;
  int weight = 400;
  bool symbol = false;  // a symbol character set
  bool fixedPitch = false;
};

class CXFontDialog : public QDialog {
public:
  static constexpr int kOk = 1;
  static constexpr int kCancel = 2;
  // Filter flags. While any is set, italic faces and faces heavier than 500 are removed too.
  static constexpr std::uint32_t kOnlySymbolFonts = 1;
  static constexpr std::uint32_t kRemoveSymbolFonts = 2;
  static constexpr std::uint32_t kOnlyFixedPitch = 4;
  static constexpr std::uint32_t kOnlyVariablePitch = 8;

  using FaceSource = std::function<std::vector<CFaceRecord>()>;

  CXFontDialog(const LOGFONT* initial, std::uint32_t filterFlags, QWidget* parent);

  // kOk or kCancel.
  int DoModal();
  // The starting description with the chosen face and size.
  LOGFONT GetCurrentFont() const;

  // The installed faces; tests install a source of their own (an empty source brings back the
  // font database). Returns the source it replaces.
  static FaceSource SetFaceSource(FaceSource source);
  static std::vector<CFaceRecord> InstalledFaces();
  // Point sizes offered, and the conversion at 96 pixels per inch.
  static int PointsFromHeight(std::int32_t height);
  static std::int32_t HeightFromPoints(int points);

  QListWidget* GetFaceList() const { return m_faces; }
  QListWidget* GetSizeList() const { return m_sizes; }
  QLabel* GetMonospaceLabel() const { return m_monospace; }
  QLabel* GetSample() const { return m_sample; }

private:
  void FillFaces();
  void OnFaceChanged();
  void UpdateSample();

  LOGFONT m_description;
  std::uint32_t m_flags;
  std::vector<CFaceRecord> m_records;  // the faces listed, in list order
  QListWidget* m_faces = nullptr;
  QListWidget* m_sizes = nullptr;
  QLabel* m_sample = nullptr;
  QLabel* m_monospace = nullptr;
};
