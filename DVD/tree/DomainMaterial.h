#pragma once
// The material each domain of a disc holds (the data sets its blocks' cells read from), taken when
// an edit begins and compared where it ends. A domain whose material changed declares the streams of
// all its material again, whatever edit changed it (CAngleBlockList::DeclareStreamsOfMaterial); a
// disc that comes to hold pictures of both video standards is named in a warning, as a merge of PAL
// and NTSC discs is.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class CDvd;
class CVobData;

class CDomainMaterial {
public:
  // The material of every domain of the disc as it is now.
  static CDomainMaterial Of(CDvd& dvd);

  // Each domain of the disc whose material is not what it was in `before` declares its streams again.
  static void DeclareChanged(CDvd& dvd, const CDomainMaterial& before);

  // The warning for a disc that holds pictures of both standards where `before` held one only,
  // naming the domains of the new standard; empty otherwise.
  std::string MixedBy(const CDomainMaterial& after) const;

private:
  struct CDomain {
    std::string path;
    std::vector<const CVobData*> material;
    // Bit 0: the material holds NTSC pictures; bit 1: PAL pictures.
    std::uint8_t standards = 0;
    // The most audio and sub-picture streams of one data set of the material.
    std::uint32_t audio = 0;
    std::uint32_t subpictures = 0;
  };
  // Keyed by the serial of the domain's block list.
  std::unordered_map<std::uint64_t, CDomain> m_domains;
  std::vector<std::uint64_t> m_order;
  std::uint8_t m_standards = 0;
};
