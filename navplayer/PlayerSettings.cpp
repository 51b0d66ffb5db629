#include "navplayer/PlayerSettings.h"

#include "Shared/DataStream.h"

namespace {

// The eleven fields in record order, moved through one stream.
template <typename Stream, typename Settings>
void TransferFields(Stream& s, Settings& p) {
  s.Transfer(const_cast<char*>(p.menuLanguage), 2);
  s.TransferValue(p.countryCode);
  s.TransferValue(p.parentalLevel);
  s.TransferValue(p.videoPreference);
  s.TransferValue(p.audioCapabilities);
  s.TransferValue(p.audioExtension);
  s.TransferValue(p.subpictureExtension);
  s.TransferValue(p.regionMask);
  s.Transfer(const_cast<std::uint8_t*>(p.audioLanguage), 2);
  s.Transfer(const_cast<std::uint8_t*>(p.subpictureLanguage), 2);
  s.TransferValue(p.sprm7Mode);
}

}  // namespace

bool CPlayerSettings::Read(CInStream& in) {
  std::uint8_t version = 0;
  if (!in.TransferValue(version) || version != kVersion) return false;
  // Read into a copy so a record that ends early leaves these settings as they were.
  CPlayerSettings read = *this;
  TransferFields(in, read);
  if (!in.m_ok) return false;
  *this = read;
  return true;
}

bool CPlayerSettings::Write(COutStream& out) const {
  out.TransferValue(kVersion);
  TransferFields(out, *this);
  return out.m_ok;
}
