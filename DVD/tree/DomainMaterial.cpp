// The material of a disc's domains, compared across an edit (DomainMaterial.h).
#include "DVD/tree/DomainMaterial.h"

#include <algorithm>

#include "DVD/tree/Dvd.h"
#include "DVD/tree/Vmg.h"
#include "DVD/tree/Vts.h"
#include "DVD/vob/AngleBlock.h"
#include "DVD/vob/VobData.h"

namespace {

// One bit for each standard, so that or-ing data sets into a domain and domains into the disc
// gives 3 exactly when both occur.
constexpr std::uint8_t kNtscPictures = 1;
constexpr std::uint8_t kPalPictures = 2;

}  // namespace

// The stream counts are copied out here, so a later comparison uses the kept data set pointers
// only as identities and never reads through them.
CDomainMaterial CDomainMaterial::Of(CDvd& dvd) {
  CDomainMaterial taken;
  for (const CAngleBlockList* list : dvd.GetDomainBlockLists()) {
    CDomain domain{list->GetPath(), list->GetMaterial()};
    for (const CVobData* data : domain.material) {
      const CStreamSet& streams = data->GetStreamSet();
      domain.standards |= streams.m_video.IsPal() ? kPalPictures : kNtscPictures;
      // The largest count of one data set, not a sum: data sets with 2 and 3 audio streams give 3.
      domain.audio = std::max(domain.audio, streams.GetAudioCount());
      domain.subpictures = std::max(domain.subpictures, streams.GetSubpictureCount());
    }
    taken.m_standards |= domain.standards;
    // The map has no order of its own; this list keeps the disc's order for the warning.
    taken.m_order.push_back(list->GetSerial());
    taken.m_domains.emplace(list->GetSerial(), std::move(domain));
  }
  return taken;
}

void CDomainMaterial::DeclareChanged(CDvd& dvd, const CDomainMaterial& before) {
  for (CAngleBlockList* list : dvd.GetDomainBlockLists()) {
    // Found by serial, as a domain's place on the disc can shift when a title set is deleted.
    const auto was = before.m_domains.find(list->GetSerial());
    const std::vector<const CVobData*> material = list->GetMaterial();
    // A domain new to the disc declares its material when it holds some.
    if (was == before.m_domains.end()) {
      if (!material.empty()) list->DeclareStreamsOfMaterial();
    } else if (was->second.material != material) {
      list->DeclareStreamsOfMaterial(was->second.audio, was->second.subpictures);
    }
  }
}

std::string CDomainMaterial::MixedBy(const CDomainMaterial& after) const {
  // Silent too when both standards were there before the edit: 3 against 3.
  if (after.m_standards != (kNtscPictures | kPalPictures) || m_standards == after.m_standards) return std::string();
  // The standard the disc did not hold before (either, for a disc that held no pictures).
  const std::uint8_t added = after.m_standards & ~m_standards;
  // From NTSC only, 3 & ~1 is 2, so PAL was added; from no pictures, 3 & ~0 is 3, and the NTSC
  // domains are named.
  const bool palAdded = added == kPalPictures;
  std::string where;
  for (std::uint64_t serial : after.m_order) {
    const CDomain& domain = after.m_domains.at(serial);
    if (!(domain.standards & (palAdded ? kPalPictures : kNtscPictures))) continue;
    where += (where.empty() ? "" : ", ") + domain.path;
  }
  return "WARNING: PAL and NTSC material is on one disc: " + where + (palAdded ? " plays PAL" : " plays NTSC") +
         " pictures, the rest of the disc " + (palAdded ? "NTSC" : "PAL") +
         ". This may have an undesired effect on the playback of the DVD.";
}
