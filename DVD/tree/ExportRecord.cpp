/*
 * Remembers what each exported file was and later tells whether its name still holds that file,
 * giving the first difference found as text.
 */
#include "DVD/tree/ExportRecord.h"

#include "Shared/StringHelpers.h"

bool CExportRecord::Add(const std::string& folder, const std::string& name) {
  // Passing false judges the entry itself, not the target of a link there. When nothing is found,
  // an earlier record of the name stays as it was.
  const std::optional<platform::FileIdentity> identity = platform::GetPathIdentity(folder + name, false);
  if (!identity) return false;
  m_files[name] = *identity;
  return true;
}

std::string CExportRecord::FindChange(const std::string& folder, const std::string& name) const {
  const auto recorded = m_files.find(name);
  if (recorded == m_files.end()) return "is not known from an export of this state of the project that completed";
  const std::optional<platform::FileIdentity> now = platform::GetPathIdentity(folder + name, false);
  if (!now) return "is not there";
  // Size is tested first because its message can give both numbers; a file of equal size goes on
  // to IsSameUnchanged.
  if (now->size != recorded->second.size)
    return FormatText("has %llu bytes, not the %llu the last export left", static_cast<unsigned long long>(now->size),
                      static_cast<unsigned long long>(recorded->second.size));
  if (!now->IsSameUnchanged(recorded->second)) return "is not the file the last export left: it was written or replaced since";
  return std::string();
}

std::vector<std::string> CExportRecord::GetNames() const {
  std::vector<std::string> names;
  for (const auto& file : m_files) names.push_back(file.first);
  return names;
}
