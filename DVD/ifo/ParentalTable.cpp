#include "DVD/ifo/ParentalTable.h"

#include <memory>

#include "Shared/DataStream.h"
#include "Shared/MessageSink.h"

namespace {

template <typename Stream, typename Entry>
bool TransferEntry(Stream& stream, Entry& entry) {
  stream.TransferValue(entry.m_country);
  for (auto& mask : entry.m_masks) stream.TransferValue(mask);
  return stream.m_ok;
}

}  // namespace

bool CParentalTable::Load(CMessageSink& sink, CInStream& in) {
  std::uint32_t count = 0;
  in.TransferValue(count);
  if (!in.CheckOk(sink)) return false;
  // Entries are added as they are read, so a count larger than the record allocates nothing: the
  // load stops at the first short entry.
  Clear();
  for (std::uint32_t i = 0; i < count; ++i) {
    auto entry = std::make_unique<CParentalEntry>();
    if (!TransferEntry(in, *entry)) {
      sink.Error(kUnexpectedArchiveContent);
      return false;
    }
    Add(std::move(entry));
  }
  return true;
}

bool CParentalTable::Save(COutStream& out) const {
  out.TransferValue(GetCount());
  for (const CParentalEntry* entry : *this) TransferEntry(out, *entry);
  return out.m_ok;
}

std::int32_t CParentalTable::FindCountry(std::uint16_t country) const {
  for (std::uint32_t i = 0; i < GetCount(); ++i)
    if ((*this)[i]->m_country == country) return static_cast<std::int32_t>(i);
  return -1;
}
