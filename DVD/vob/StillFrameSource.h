#pragma once
// Still frames: the picture a still cell shows instead of its video, and the one-picture VOBU the
// export writes for it.
#include <cstdint>

#include "Shared/DynArray.h"

class CVobData;
class CVobCell;
class CMessageSink;
class CInStream;
class COutStream;

// The frame a still cell shows: the first reference picture of one VOBU of a data set.
class CStillFrameSource {
public:
  static constexpr std::uint8_t kVersion = 1;

  // An empty source (a project load fills it).
  CStillFrameSource() = default;
  // The first reference picture of VOBU vobu of the cell. A frame that cannot be read leaves the
  // picture pack count at 0 and takes no reference.
  CStillFrameSource(const CVobCell& cell, int vobu);
  // Same frame, one more reference on the data set.
  CStillFrameSource(const CStillFrameSource& source);
  CStillFrameSource& operator=(const CStillFrameSource&) = delete;
  ~CStillFrameSource();

  CVobData* GetVobData() const { return m_vobData; }
  std::uint32_t GetNavSector() const { return m_navSector; }
  std::uint32_t GetReferenceEnd() const { return m_referenceEnd; }
  // Packs the picture takes in the built VOBU after the NAV pack; 0 when the frame was not readable.
  std::uint32_t GetPicturePacks() const { return m_picturePacks; }

  // The bytes of the one-picture VOBU: the NAV pack, the video packs of the picture with SCR 0 (the
  // writer renumbers them), the picture's time stamps set to t, a sequence end code after the
  // picture. False when a sector cannot be read.
  bool BuildStillVobu(std::uint32_t t, CDynArray<std::uint8_t>& out) const;

  // Project record; the key is the data set's index in the project's list of saved data sets.
  bool Save(CMessageSink& sink, COutStream& out, const CDynArray<CVobData*>& vobDataList) const;
  bool Load(CMessageSink& sink, CInStream& in, const CDynArray<CVobData*>& vobDataList);
  // The rule the load keeps, also kept by every edit (DVD/tree/EditLimits.h): a still is built from
  // the frame's sectors after its NAV pack, so they lie in the files, the reference picture is of
  // plausible length and the picture packs are no more than its sectors and the one sequence end
  // pack (a damaged record asked an export of 32 GB for one picture).
  static bool FitsData(std::uint32_t nav, std::uint32_t referenceEnd, std::uint32_t picturePacks,
                       std::uint64_t sectors);
  bool FitsItsData() const;

private:
  void SetVobData(CVobData* data);

  CVobData* m_vobData = nullptr;
  std::uint32_t m_navSector = 0;
  std::uint32_t m_referenceEnd = 0;
  std::uint32_t m_picturePacks = 0;
};

// A 32-bit time as a 33-bit PES time stamp (bit 32 = 0) in a 5-byte field; the prefix nibble of
// byte 0 is kept and the marker bits are set.
void WriteTimeStamp33(std::uint8_t field[5], std::uint32_t time);
// The low 32 bits of such a stamp.
std::uint32_t ReadTimeStamp33(const std::uint8_t field[5]);
