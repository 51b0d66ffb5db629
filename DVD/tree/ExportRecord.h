#pragma once
// What an export left in its folder: the VOB files of the disc, each known by its identity (device,
// inode, size and the time it was written) as the export completed. An export of the modified files
// keeps the VOBs of the domains that did not change and writes the tables that describe them; it
// trusts a kept VOB only while its name still holds the file recorded, since another export into the
// folder, a removal or an export killed on the way leaves another file there, or none.
#include <map>
#include <string>

#include "platform/File.h"

class CExportRecord {
public:
  bool IsEmpty() const { return m_files.empty(); }
  bool Holds(const std::string& name) const { return m_files.count(name) != 0; }
  void Clear() { m_files.clear(); }
  // Records the file of that name in the folder (ending with a separator) as it is now; false when
  // there is none.
  bool Add(const std::string& folder, const std::string& name);
  // Why the file of that name in the folder (ending with a separator) is not the one recorded under
  // that name, in the words the user is shown after "<path> "; empty when it is.
  std::string FindChange(const std::string& folder, const std::string& name) const;

private:
  std::map<std::string, platform::FileIdentity> m_files;
};
