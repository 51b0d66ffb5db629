#pragma once
// A key of the settings file (a group, "Docking/Profiles/DBG"): opens or creates it, reads all its
// values into value objects, writes a value through whenever one is assigned, and deletes a key
// with everything below it. Settings themselves go through the profile functions
// (platform/qt/Profile.h); this class serves the deletion of saved layouts and the few places
// that read a whole key.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DvdGui/framework/RegistryValue.h"

namespace platform {
struct CSettingsValue;
}

class CRegistryKey {
public:
  enum Flags : std::uint32_t {
    kCreate = 0x1,     // create the key when it does not exist
    kPerAccess = 0x2,  // open only for each access
    kLoading = 0x8,    // set while the values are read in; suppresses writing
  };
  // Values whose name or data do not fit are not read in.
  static constexpr std::size_t kMaxLoadedName = 259;
  static constexpr std::size_t kMaxLoadedData = 2048;

  explicit CRegistryKey(std::uint32_t flags) : m_flags(flags) {}
  virtual ~CRegistryKey();
  CRegistryKey(const CRegistryKey&) = delete;
  CRegistryKey& operator=(const CRegistryKey&) = delete;

  // Opens the key at the path ("A\\B" or "A/B") and, unless reopen, reads its values in. Opening
  // another path drops the values read before; the same path (in any case) keeps them. Without
  // kCreate a key that holds nothing does not exist and the open fails.
  bool Open(const std::string& path, bool reopen = false);
  bool EnsureOpen();
  void CloseIfLazy();
  void Close() { m_open = false; }
  bool IsOpen() const { return m_open; }
  bool LoadValues();
  // The value of that name, compared without regard to case, the latest made first; a new one when
  // there is none.
  CRegistryValue& GetValue(const std::string& name);
  // Deletes the key with everything below it, then closes it.
  void DeleteKey();
  // Deletes the key at the path with everything below it; an empty path deletes nothing (never
  // the whole file).
  static void DeleteSubtree(const std::string& path);

  const std::string& GetName() const { return m_name; }
  std::size_t GetValueCount() const { return m_values.size(); }
  const CRegistryValue& GetValueAt(std::size_t i) const { return *m_values[i]; }

private:
  friend class CRegistryValue;
  void Write(const CRegistryValue& value, const platform::CSettingsValue& stored);

  bool m_open = false;
  std::uint32_t m_flags;
  std::string m_name;
  std::vector<std::unique_ptr<CRegistryValue>> m_values;
};
