/*
 * Keeps the values of one settings group in memory and in step with the file. Open fixes the path
 * and calls LoadValues, which decodes the stored entries and assigns them to the objects GetValue
 * finds or makes; later assignments to those objects come back through Write. Two flags steer
 * this: kLoading blocks Write during the read, and kPerAccess leaves the key closed between
 * accesses. m_open is only a marker, since the settings are opened anew for each access.
 */
#include "DvdGui/framework/RegistryKey.h"

#include <QStringList>

#include <algorithm>
#include <cctype>

#include "platform/qt/Settings.h"

namespace {

bool EqualNoCase(const std::string& a, const std::string& b) {
  // tolower is defined only for unsigned char values and EOF, so a negative char has to be cast
  // first.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// QSettings knows a group only by what lies in it, so one key or one subgroup is the proof.
bool GroupExists(QSettings& settings, const QString& group) {
  settings.beginGroup(group);
  bool exists = !settings.childKeys().isEmpty() || !settings.childGroups().isEmpty();
  settings.endGroup();
  return exists;
}

// The size held against kMaxLoadedData counts terminating zeros: the list "ab", "c" gives 1 + 3 +
// 2 = 6.
std::size_t StoredSize(const platform::CSettingsValue& v) {
  switch (v.type) {
    case platform::SettingsValueType::Text: return v.text.size() + 1;
    case platform::SettingsValueType::Bytes: return v.bytes.size();
    case platform::SettingsValueType::Number: return 4;
    case platform::SettingsValueType::TextList: {
      std::size_t n = 1;
      for (const std::string& s : v.texts) n += s.size() + 1;
      return n;
    }
    case platform::SettingsValueType::None: break;
  }
  return 0;
}

}  // namespace

CRegistryKey::~CRegistryKey() { Close(); }

bool CRegistryKey::Open(const std::string& path, bool reopen) {
  if (!reopen) {
    // Another path must drop the old values before m_name changes, or LoadValues would mix two
    // groups. The same path in another case keeps the spelling given first.
    if (!m_name.empty() && !EqualNoCase(m_name, path)) m_values.clear();
    if (m_name.empty() || !EqualNoCase(m_name, path)) m_name = path;
  }
  Close();
  QString group = platform::SettingsGroupPath(m_name);
  if (group.isEmpty()) return false;
  if (!(m_flags & kCreate)) {
    auto settings = platform::OpenSettings();
    if (!GroupExists(*settings, group)) return false;
  }
  m_open = true;
  // A reopen must not load: LoadValues itself reopens a kPerAccess key, and the two would call
  // each other without end.
  return reopen ? true : LoadValues();
}

bool CRegistryKey::EnsureOpen() {
  if (!m_open && (m_flags & kPerAccess)) return Open(m_name, true);
  return true;
}

void CRegistryKey::CloseIfLazy() {
  if (m_flags & kPerAccess) Close();
}

bool CRegistryKey::LoadValues() {
  if ((m_flags & kPerAccess) && !Open(m_name, true)) return false;
  if (!m_open) return false;
  auto settings = platform::OpenSettings();
  settings->beginGroup(platform::SettingsGroupPath(m_name));
  const QStringList names = settings->childKeys();
  std::uint32_t savedFlags = m_flags;
  m_flags = (m_flags | kLoading) & ~static_cast<std::uint32_t>(kPerAccess);
  m_values.reserve(m_values.size() + static_cast<std::size_t>(names.size()));
  for (const QString& qname : names) {
    std::string name = qname.toStdString();
    platform::CSettingsValue stored = platform::DecodeSettingsValue(settings->value(qname));
    if (name.size() > kMaxLoadedName || StoredSize(stored) > kMaxLoadedData) continue;
    CRegistryValue& value = GetValue(name);
    switch (stored.type) {
      case platform::SettingsValueType::Text: value.SetString(stored.text); break;
      case platform::SettingsValueType::Bytes: value.SetBinary(stored.bytes.data(), stored.bytes.size()); break;
      case platform::SettingsValueType::Number: value.SetDword(stored.number); break;
      case platform::SettingsValueType::TextList:
        // The texts are split already, while SetMultiString expects one zero-separated block, so
        // the fields are set directly.
        value.m_type = REGVAL_MULTI_STRING;
        value.m_strings = stored.texts;
        break;
      case platform::SettingsValueType::None: break;
    }
  }
  settings->endGroup();
  m_flags = savedFlags;
  CloseIfLazy();
  return true;
}

CRegistryValue& CRegistryKey::GetValue(const std::string& name) {
  for (auto it = m_values.rbegin(); it != m_values.rend(); ++it)
    if (EqualNoCase((*it)->m_name, name)) return **it;
  // Each value has its own allocation, so a reference handed out stays valid when the vector
  // grows, until Open drops the values for another path.
  auto value = std::make_unique<CRegistryValue>(this);
  value->m_name = name.substr(0, CRegistryValue::kMaxNameLength);
  m_values.push_back(std::move(value));
  return *m_values.back();
}

void CRegistryKey::DeleteKey() {
  DeleteSubtree(m_name);
  Close();
}

void CRegistryKey::DeleteSubtree(const std::string& path) {
  QString group = platform::SettingsGroupPath(path);
  // QSettings::remove with an empty key would clear every setting.
  if (group.isEmpty()) return;
  platform::OpenSettings()->remove(group);
}

void CRegistryKey::Write(const CRegistryValue& value, const platform::CSettingsValue& stored) {
  if ((m_flags & kLoading) || value.m_name.empty()) return;
  // A closed key takes the write only under kPerAccess; EnsureOpen then opens it for this one
  // write and CloseIfLazy closes it again.
  if (!m_open && !((m_flags & kPerAccess) && EnsureOpen())) return;
  auto settings = platform::OpenSettings();
  settings->setValue(platform::SettingsGroupPath(m_name) + QChar('/') + QString::fromStdString(value.m_name),
                     platform::EncodeSettingsValue(stored));
  settings.reset();
  CloseIfLazy();
}
