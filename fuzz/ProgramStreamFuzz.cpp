// The program-stream reader on random bytes and on a two-pack stream with bytes changed where the
// input says: every packet it returns lies inside its buffer and is of a stream it returns, times
// on the continuous time line only go forward, and the backward searches end inside the data.
#include "fuzz/driver/FuzzSupport.h"
#include <cstdint>
#include <cstring>
#include <vector>

#include "Shared/DvdSector.h"
#include "media/MemoryByteStream.h"
#include "media/ProgramStreamReader.h"

using fuzzsupport::Check;

namespace {

// Two sectors: pack header, a video packet with PTS and DTS, an AC-3 packet, a sub-picture packet,
// padding; the second pack's clock restarts.
std::vector<std::uint8_t> Template() {
  std::vector<std::uint8_t> data(2 * kSectorSize, 0xFF);
  for (int s = 0; s < 2; ++s) {
    std::uint8_t* p = data.data() + s * kSectorSize;
    const std::uint8_t pack[] = {0, 0, 1, 0xBA, 0x44, std::uint8_t(s ? 0 : 2), 0x04, 0, 0x04, 0x01, 0x01, 0x89, 0xC3, 0xF8};
    std::memcpy(p, pack, sizeof pack);
    p += sizeof pack;
    const std::uint8_t video[] = {0, 0, 1, 0xE0, 0, 21, 0x81, 0xC0, 10, 0x31, 0, 1, 0, 1, 0x11, 0, 1, 0, 1, 0, 0, 1, 0xB3, 1, 2, 3};
    std::memcpy(p, video, sizeof video);
    p += sizeof video;
    const std::uint8_t ac3[] = {0, 0, 1, 0xBD, 0, 14, 0x81, 0x80, 5, 0x21, 0, 1, 0, 1, 0x80, 1, 0, 1, 0x0B, 0x77};
    std::memcpy(p, ac3, sizeof ac3);
    p += sizeof ac3;
    const std::uint8_t spu[] = {0, 0, 1, 0xBD, 0, 6, 0x81, 0, 0, 0x20, 0, 8};
    std::memcpy(p, spu, sizeof spu);
    p += sizeof spu;
    const std::size_t used = p - (data.data() + s * kSectorSize);
    const std::size_t pad = kSectorSize - used - 6;
    const std::uint8_t padding[] = {0, 0, 1, 0xBE, std::uint8_t(pad >> 8), std::uint8_t(pad)};
    std::memcpy(p, padding, sizeof padding);
  }
  return data;
}

void Exercise(const std::vector<std::uint8_t>& data) {
  CMemoryByteStream stream(data);
  CProgramStreamReader reader;
  Check(reader.SetSource(&stream));
  std::uint8_t* payload = nullptr;
  CPesPacket packet;
  std::uint64_t clock = 0;
  int packets = 0;
  while (reader.ReadStreamPacket(&payload, &packet)) {
    Check(packet.streamId == 0xBD || (packet.streamId >= 0xC0 && packet.streamId <= 0xEF));
    Check(packet.payloadSize <= 65535);
    volatile std::uint8_t sum = 0;
    for (std::uint32_t i = 0; i < packet.payloadSize; ++i) sum = sum + payload[i];
    Check(packet.systemClock >= clock);
    clock = packet.systemClock;
    ++packets;
  }
  Check(packet.payloadSize == CPesPacket::kNoPacketSize);
  // At most one packet per four bytes: reading always moves on.
  Check(packets <= static_cast<int>(data.size() / 4) + 1);

  const auto size = static_cast<std::int64_t>(data.size());
  for (std::int64_t position : {std::int64_t(0), size / 2, size, size + 5000}) {
    const std::int64_t start = reader.FindPackStart(position);
    Check(start >= 0 && start <= size);
  }
  Check(reader.Seek(size));
  for (int i = 0; i < 3 && reader.FindPreviousPacket(0xE0); ++i) Check(reader.Tell() >= 0 && reader.Tell() < size);
  Check(reader.Seek(size));
  for (int i = 0; i < 3 && reader.FindPreviousPacket(0xBD); ++i) Check(reader.Tell() >= 0 && reader.Tell() < size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Exercise(std::vector<std::uint8_t>(data, data + size));
  static const std::vector<std::uint8_t> kTemplate = Template();
  std::vector<std::uint8_t> mutated = kTemplate;
  // Pairs of (position, value): small changes keep most of the structure so the deeper checks run.
  for (std::size_t i = 0; i + 2 < size && i < 24; i += 3) {
    const std::size_t pos = (std::size_t(data[i]) << 8 | data[i + 1]) % mutated.size();
    mutated[pos] = data[i + 2];
  }
  Exercise(mutated);
  return 0;
}
