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

// Without Close a file being written is discarded (its stream removes the temporary file), once the
// content check reading it has ended.
CArchive::~CArchive() { m_out.reset(); }

void CArchive::ExpectFile(const platform::FileIdentity& expected, std::function<bool()> mayReplace) {
  if (m_out) m_out->ExpectDestination(expected, std::move(mayReplace));
}

void CArchive::SetContentCheck(ContentCheck check) {
  // The new file is read back while it is written and synced.
  if (m_out && check)
    m_out->Follow([this, check = std::move(check)](const platform::CGrowingFile& newFile) { m_refusal = check(newFile); });
}

void CArchive::Finish() {
  if (!m_out || m_finished) return;
  std::string error;
  if (!m_out->Finish(&error)) {
    m_out.reset();
    throw CArchiveException(error);
  }
  m_finished = true;
  if (!m_refusal.empty()) {
    m_out.reset();  // the new file goes; the old one stays
    throw CArchiveException(m_refusal);
  }
}

void CArchive::Close() {
  if (!m_out) return;
  Finish();
  std::string error;
  bool ok = m_out->Commit(&error);
  const bool kept = !ok && m_out->WasKept();
  // What is in place now is known also when the folder's sync failed after the rename.
  m_written = m_out->GetStamp();
  m_out.reset();
  if (kept) throw CArchiveKeptException(error);
  if (!ok) throw CArchiveException(error);
}

std::optional<platform::FileIdentity> CArchive::GetStamp() const { return m_in ? m_in->GetStamp() : m_written; }
