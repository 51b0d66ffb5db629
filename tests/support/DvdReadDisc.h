#pragma once
// A disc folder as libdvdread reads it, the independent reader the disc tests compare against: the
// reader and the IFOs it opens, each closed with the object that holds it.
#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#include <dvdread/ifo_types.h>

#include <cstddef>
#include <filesystem>
#include <memory>

namespace testsupport {

struct IfoCloser {
  void operator()(ifo_handle_t* ifo) const { ifoClose(ifo); }
};
// One IFO opened by libdvdread; null when it refused the file.
using IfoHandle = std::unique_ptr<ifo_handle_t, IfoCloser>;

// A disc folder (the folder that holds VIDEO_TS, or VIDEO_TS itself) opened with libdvdread.
class DvdReadDisc {
public:
  explicit DvdReadDisc(const std::filesystem::path& folder) : m_reader(DVDOpen(folder.c_str())) {}

  explicit operator bool() const { return m_reader != nullptr; }
  dvd_reader_t* Reader() const { return m_reader.get(); }
  // IFO n (0 the VMG, n title set n) as ifoOpen reads it; null when the disc or the IFO is refused.
  IfoHandle Open(int n) const { return IfoHandle(m_reader ? ifoOpen(m_reader.get(), n) : nullptr); }
  // Only the VMGI, as ifoOpenVMGI reads it.
  IfoHandle OpenVmgi() const { return IfoHandle(m_reader ? ifoOpenVMGI(m_reader.get()) : nullptr); }
  // Only the VTSI of title set n, as ifoOpenVTSI reads it.
  IfoHandle OpenVtsi(int n) const { return IfoHandle(m_reader ? ifoOpenVTSI(m_reader.get(), n) : nullptr); }

private:
  struct Closer {
    void operator()(dvd_reader_t* reader) const { DVDClose(reader); }
  };
  std::unique_ptr<dvd_reader_t, Closer> m_reader;
};

// The entries of a cell address table (C_ADT) as libdvdread read it: its last byte gives the size.
inline std::size_t CellAddressCount(const c_adt_t& table) {
  return (table.last_byte + 1 - C_ADT_SIZE) / sizeof(cell_adr_t);
}

}  // namespace testsupport
