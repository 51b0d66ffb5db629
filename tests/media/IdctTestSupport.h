#pragma once
// Test helpers around the installed inverse DCT.
#include <string>

#include "media/IdctList.h"

namespace idcttest {

// Puts back the installed variant a test changes.
class CInstalledIdctGuard {
public:
  CInstalledIdctGuard() : m_init(g_idctInit), m_transform(g_idctTransform), m_deinit(g_idctDeinit) {}
  ~CInstalledIdctGuard() {
    g_idctInit = m_init;
    g_idctTransform = m_transform;
    g_idctDeinit = m_deinit;
  }
  CInstalledIdctGuard(const CInstalledIdctGuard&) = delete;
  CInstalledIdctGuard& operator=(const CInstalledIdctGuard&) = delete;

private:
  IdctInitFn m_init;
  IdctTransformFn m_transform;
  IdctDeinitFn m_deinit;
};

// The registered name of the installed variant ("" when none is installed).
inline std::string InstalledIdctName() {
  const CIdctList& list = CIdctList::Global();
  for (int i = 0; i < list.GetCount(); ++i)
    if (list[i].transform == g_idctTransform) return list[i].name;
  return std::string();
}

}  // namespace idcttest
