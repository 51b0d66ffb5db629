#include "DvdGui/framework/Archive.h"

CArchive::CArchive(const std::string& path, Mode mode) : m_mode(mode), m_path(path) {
  std::string error;
  if (mode == kLoad) {
    m_in = std::make_unique<CArchiveInStream>();
    if (!m_in->Open(path, &error)) throw CArchiveOpenException(error);
  } else {
    m_out = std::make_unique<CArchiveOutStream>();
    if (!m_out->Open(path, &error)) throw CArchiveOpenException(error);
  }
}

// Without Close a file being written is discarded (its stream removes the temporary file).
CArchive::~CArchive() = default;

void CArchive::Close() {
  if (!m_out) return;
  std::string error;
  bool ok = m_out->Commit(&error);
  if (ok) m_written = m_out->GetStamp();
  m_out.reset();
  if (!ok) throw CArchiveException(error);
}

std::optional<platform::FileIdentity> CArchive::GetStamp() const { return m_in ? m_in->GetStamp() : m_written; }
