// Feeds arbitrary bytes to the cell and VOBU address table readers, the stream attribute block and
// record readers and the legacy record readers; whatever they accept must write back consistently.
#include "fuzz/driver/FuzzSupport.h"
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "DVD/ifo/AddressTables.h"
#include "DVD/ifo/StreamAttributes.h"
#include "Shared/DataStream.h"
#include "Shared/MessageSink.h"
#include "VDS/MPEGFramesSet.h"
#include "VDS/MPEGVideoParser.h"
#include "VDS/MPEGVideoSource.h"

using fuzzsupport::CFlagSink;
using fuzzsupport::Check;

namespace {

// An accepted table is written into a fresh buffer and read back, and each entry must keep its ids
// and its sector range.
void CellTables(const std::uint8_t* data, std::size_t size) {
  CFlagSink sink;
  CCellAddressList cells;
  bool ok = ReadCellAddressTable(sink, data, size, cells);
  // The return value and the sink's error flag must disagree: a refusal reports an error, and an
  // accepted table reports none.
  Check(ok != sink.m_error);
  if (!ok) {
    Check(cells.GetCount() == 0);
    return;
  }
  // The entry count comes from the input, so it must not claim more bytes than were given. This
  // also bounds the allocation below.
  Check(CellAddressTableBytes(cells.GetCount()) <= size);
  // The buffer has exactly the computed size, so the size function, the writer and the second read
  // must all agree on it.
  std::vector<std::uint8_t> image(CellAddressTableBytes(cells.GetCount()), 0);
  Check(WriteCellAddressTable(sink, image.data(), image.size(), cells));
  CCellAddressList back;
  Check(ReadCellAddressTable(sink, image.data(), image.size(), back));
  Check(back.GetCount() == cells.GetCount());
  // The counts were found equal just above, so k is a valid index in both lists.
  for (std::uint32_t k = 0; k < back.GetCount(); ++k) {
    Check(back[k]->m_vobId == cells[k]->m_vobId && back[k]->m_cellId == cells[k]->m_cellId);
    Check(back[k]->m_firstSector == cells[k]->m_firstSector && back[k]->m_lastSector == cells[k]->m_lastSector);
  }
}

void VobuMaps(const std::uint8_t* data, std::size_t size) {
  CFlagSink sink;
  CVobuAddressList vobus;
  bool ok = ReadVobuAddressMap(sink, data, size, vobus);
  Check(ok != sink.m_error);
  if (!ok) return;
  std::vector<std::uint8_t> image(VobuAddressMapBytes(vobus.GetCount()), 0);
  // The table may be shorter than the input but not longer. The comparison at the end relies on
  // this, as it reads image.size() bytes deep into data.
  Check(image.size() <= size);
  Check(WriteVobuAddressMap(sink, image.data(), image.size(), vobus));
  // The entries come back byte for byte.
  Check(std::memcmp(image.data() + 4, data + 4, image.size() - 4) == 0);
}

// Runs the overloads that take a sector number, with 0, 1 or 2: a first byte of 5 gives 5 % 3 = 2.
// Results are ignored, since either outcome is acceptable here. The first byte also stays part of
// the data.
void IfoTables(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return;
  std::uint32_t sector = data[0] % 3;
  CFlagSink sink;
  CCellAddressList cells;
  ReadCellAddressTable(sink, data, size, sector, cells);
  CVobuAddressList vobus;
  ReadVobuAddressMap(sink, data, size, sector, vobus);
}

void AttributeBlocks(const std::uint8_t* data, std::size_t size) {
  for (bool menu : {true, false}) {
    CStreamSet set;
    // A refusal as one kind of block must not skip the other, hence continue and not return.
    if (!set.ReadIfo(data, size, menu)) continue;
    Check(set.GetAudioCount() <= kMaxAudioStreams && set.GetSubpictureCount() <= set.GetSubpictureLimit());
    std::vector<std::uint8_t> block(menu ? kMenuAttributeBlockSize : kTitleAttributeBlockSize, 0);
    Check(set.WriteIfo(block.data(), block.size()));
    CStreamSet back;
    Check(back.ReadIfo(block.data(), block.size(), menu));
    Check(back.Equals(set));
  }
}

// Loads a stream set from the bytes, then saves it and loads it again. The menu flag is compared
// in addition to Equals.
void Records(const std::uint8_t* data, std::size_t size) {
  CFlagSink sink;
  CMemoryInStream in(data, size);
  CStreamSet set;
  bool ok = set.Load(sink, in);
  Check(ok != sink.m_error);
  if (!ok) return;
  CMemoryOutStream out;
  Check(set.Save(sink, out));
  CMemoryInStream again(out.GetBytes().data(), out.GetBytes().size());
  CStreamSet back;
  Check(back.Load(sink, again));
  Check(back.Equals(set) && back.IsMenu() == set.IsMenu());
}

void LegacyRecords(const std::uint8_t* data, std::size_t size) {
  bool (*readers[])(CMessageSink&, CInStream&) = {ReadLegacyVideoSource, ReadLegacyFramesSet, ReadLegacyVideoParser};
  for (auto reader : readers) {
    // Each reader gets its own sink and stream, so an error or a read position cannot carry over
    // to the next one.
    CFlagSink sink;
    CMemoryInStream in(data, size);
    bool ok = reader(sink, in);
    Check(ok != sink.m_error);
    // Holds after a failure too: a reader may not count more bytes than the input has.
    Check(in.m_byteCount <= size);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CellTables(data, size);
  VobuMaps(data, size);
  IfoTables(data, size);
  AttributeBlocks(data, size);
  Records(data, size);
  LegacyRecords(data, size);
  return 0;
}
